#include "model/PlanOwner.h"

namespace {
thread_local PlanOwner* currentOwner = nullptr;
}

void PlanOwner::releaseAll() {
    // Destructors may adopt nothing, but be safe if one does: take the list.
    while (!entries_.empty()) {
        std::vector<Entry> batch;
        batch.swap(entries_);
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) it->destroy(it->object);
    }
}

PlanOwner* PlanOwner::current() { return currentOwner; }

PlanOwner::Scope::Scope(PlanOwner& owner) : previous_(currentOwner) { currentOwner = &owner; }

PlanOwner::Scope::~Scope() { currentOwner = previous_; }

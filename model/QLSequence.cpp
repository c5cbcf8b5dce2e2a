/*
 * Links QLSequence cells: add appends a new cell at the tail, elementAtPosition walks forward from
 * the head, and removeAll frees each cell from the head, while each cell's destructor relinks its
 * neighbours.
 */
#include "model/QLSequence.h"

QLElement::~QLElement() {
    if (prev != nullptr) prev->next = next;
    if (next != nullptr) next->prev = prev;
    prev = next = nullptr;
}

void QLSequence::add(void* payload) {
    QLElement* cell = new QLElement(payload);
    if (tail == nullptr) {
        head = tail = cell;
    } else {
        tail->next = cell;
        cell->prev = tail;
        tail = cell;
    }
    ++count;
}

void* QLSequence::elementAtPosition(int position) const {
    if (position < 1 || position > count) return nullptr;
    QLElement* cell = head;
    // Position 3 takes two steps from head.
    for (int i = 1; i < position && cell != nullptr; ++i) cell = cell->next;
    return cell != nullptr ? cell->payload : nullptr;
}

void QLSequence::removeAll() {
    while (head != nullptr) {
        QLElement* cell = head;
        head = cell->next;
        delete cell;  // unlinks it from its successor
    }
    tail = nullptr;
    count = 0;
}

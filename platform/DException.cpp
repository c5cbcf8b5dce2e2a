// Error object of the platform support layer.
#include "platform/DException.h"

#include <cstring>
#include <utility>

namespace {

// Allocates strlen plus one bytes so the terminator is copied too; the result belongs to the
// caller and is freed with delete[], and a null text stays null, so a cleared exception copies as
// cleared.
char* copyText(const char* text) {
    if (text == nullptr) return nullptr;
    std::size_t n = std::strlen(text);
    char* p = new char[n + 1];
    std::memcpy(p, text, n + 1);
    return p;
}

}  // namespace

DException::DException(const char* text, unsigned long messageId, Severity severity)
    : text_(copyText(text)), id_(messageId), severity_(severity) {}

DException::DException(const DException& other)
    : text_(copyText(other.text_)), id_(other.id_), severity_(other.severity_) {}

DException& DException::operator=(const DException& other) {
    if (this != &other) {
        // The copy is made before the old text is freed, so an allocation failure throws and
        // leaves this object unchanged.
        char* copy = copyText(other.text_);
        delete[] text_;
        text_ = copy;
        id_ = other.id_;
        severity_ = other.severity_;
    }
    return *this;
}

DException::~DException() {
    delete[] text_;
}

void DException::setText(const char* text) {
    // Copy first: text may be this object's own text.
    char* copy = copyText(text);
    delete[] text_;
    text_ = copy;
}

const char* DException::text(unsigned long index) const {
    if (index != 0 || text_ == nullptr) return "";
    return text_;
}

// Error object of the platform support layer.
#pragma once

class DException {
public:
    enum Severity { SeverityNone = 0, SeverityWarning = 1, SeverityError = 2 };

    DException(const char* text, unsigned long messageId, Severity severity);
    DException(const DException& other);
    DException& operator=(const DException& other);
    ~DException();

    void setText(const char* text);  // a null text clears it
    // The message text; index 0 is the main text (the only one kept here).
    // Never null: a cleared text and any other index give "".
    const char* text(unsigned long index = 0) const;
    unsigned long messageId() const { return id_; }
    Severity severity() const { return severity_; }

private:
    char* text_;
    unsigned long id_;
    Severity severity_;
};

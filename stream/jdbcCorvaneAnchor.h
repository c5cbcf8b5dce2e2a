// The error anchor handed by reference through every snapshot reader.
#pragma once

#include "platform/DException.h"

// Texts a reader records in the anchor.
inline constexpr const char* JDBC_CV_INTERNAL_EXCEPTION_NO_EXCEPTION_TEXT = "JDBC_CV_NO_EXCEPTION";
inline constexpr const char* kSnapshotCorrupted = "SNAPSHOT_CORRUPTED";
inline constexpr const char* kUndefinedStreamOperation = "UNDEFINED STREAM OPERATION";
inline constexpr const char* kDbaApiFailed = "DBA_API_FAILED";

// Carries the current exception: its text is the last error a reader met.
// Readers record an error and return normally; nothing is thrown.
class jdbcCorvaneAnchor {
public:
    jdbcCorvaneAnchor()
        : exception(new DException(JDBC_CV_INTERNAL_EXCEPTION_NO_EXCEPTION_TEXT, 0,
                                   DException::SeverityNone)) {}
    ~jdbcCorvaneAnchor() { delete exception; }
    jdbcCorvaneAnchor(const jdbcCorvaneAnchor&) = delete;
    jdbcCorvaneAnchor& operator=(const jdbcCorvaneAnchor&) = delete;

    // Records an error: the text of a temporary exception replaces the
    // anchor's current text.
    void record(const char* text) {
        DException error(text, 0, DException::SeverityNone);
        exception->setText(error.text(0));
        ++errors;
    }
    const char* text() const { return exception->text(0); }
    // Whether any error was recorded since construction.
    bool hasError() const { return errors != 0; }

    DException* exception;
    unsigned long errors = 0;
};

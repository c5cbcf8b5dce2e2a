#include "SnapshotFacts.h"

#include <iostream>

#include "stream/QLStream.h"
#include "stream/QLStreamBuf.h"
#include "stream/SetupRecords.h"
#include "stream/jdbcCorvaneAnchor.h"

namespace qortool {

namespace {

// A version as the snapshot writes it: printable characters only (a
// snapshot in a code page that is no superset of ASCII gives none).
std::optional<std::string> readableText(const DString& text) {
    if (text.isEmpty()) return std::nullopt;
    std::string out(text.contents(), text.length());
    for (char c : out) {
        if (c < 0x20 || c > 0x7E) return std::nullopt;
    }
    return out;
}

}  // namespace

SnapshotHeaderFacts readSnapshotFacts(const std::vector<std::uint8_t>& snapshot) {
    SnapshotHeaderFacts facts;
    if (snapshot.empty() || snapshot.size() > 0x7FFFFFFFu) return facts;
    // The stream buffer wants writable bytes; it only reads them.
    std::vector<char> bytes(snapshot.begin(), snapshot.end());
    QLStreamBuf buffer(bytes.data(), static_cast<int>(bytes.size()));
    std::iostream stream(&buffer);
    QLStream in(stream);
    jdbcCorvaneAnchor anchor;

    sqlnx_explain_header_rec header;
    in >> header;
    if (in.failed()) return facts;
    // All one bits announce a big-endian writer, all zero bits a
    // little-endian one; the reader takes any other marker as the opposite
    // of the host's order.
    if (header.byteOrderMarker == 0xFFFFFFFFu) {
        facts.byteOrder = "big-endian";
    } else if (header.byteOrderMarker == 0) {
        facts.byteOrder = "little-endian";
    }

    in.addString(new DString(""));
    sqlnx_rec_header record;
    in >> record;
    while (!in.failed() && record.type == kRecString && in.stringCount() <= header.versionIndex) {
        in.addString(in.getString(anchor));
        if (in.failed()) break;
        in >> record;
    }
    if (header.versionIndex < in.stringCount()) facts.version = readableText(in.string(header.versionIndex));
    return facts;
}

}  // namespace qortool

#include "stream/TrailingTables.h"

#include "graph/QLxNode.h"
#include "model/Operand.h"
#include "model/PlanOwner.h"
#include "stream/FramingRecords.h"
#include "stream/SetupRecords.h"
#include "stream/TableReaders.h"

namespace {

// The operand node of one trailing table: the index node of the table's
// first referenced index, with the table below it, or the table alone.
QLxNode* trailingTableNode(Referenced_Table* table) {
    // The index node is built from the index found here. Asking the table
    // again (ReferencedIndex(1, table)) would move its index cursor a second
    // time and show the next referenced index, or none.
    Explained_Index* index = table->getReferencedIndex();
    if (index == nullptr) return table;
    ReferencedIndex* indexNode = planOwned(new ReferencedIndex(1, index));
    indexNode->addChild(table);
    return indexNode;
}

}  // namespace

bool readTrailingTables(QLStream& in, QLxNode* op, std::uint32_t count,
                        jdbcCorvaneAnchor& anchor) {
    for (std::uint32_t i = 0; i < count; ++i) {
        sqlnx_rec_header h;
        const bool read = readRecordHeader(in, h);
        if (!read || h.type != kArgTrailingTable) {
            h.recordClass = kArgumentClass;  // the class byte is not looked at
            in.damaged(anchor, read ? in.headerAt() : in.failedAt(),
                       expectedRecord(kArgTrailingTable, h, read));
            return false;
        }
        Referenced_Table* table = nullptr;
        create_Table_Object(in, &table, static_cast<int>(h.length), anchor);
        if (table == nullptr) {
            // Cut short by the end of the bytes; the table reader has
            // recorded the corruption.
            return false;
        }
        if (op != nullptr) op->addChild(trailingTableNode(table));
    }
    return true;
}

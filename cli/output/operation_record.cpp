/*
 * Turns the stream of operation events into fields that can be read once the operation is over.
 * The sink dispatches each event on its type: a recorded kind lands in its own member, a piece
 * read goes straight to the caller's callback, and other kinds are dropped. Nothing here resets
 * the members, so a record used for a second operation would still hold what the first one left.
 */
#include "cli/output/operation_record.h"

#include <type_traits>

namespace kestrel::cli {

// The returned sink holds a plain pointer to this record, so the record must stay alive and in
// place for as long as the sink may be called.
EventSink OperationRecord::sink(std::function<void(const PieceRead&)> on_piece) {
    return [this, on_piece = std::move(on_piece)](const Event& event) {
        std::visit(
            [&](const auto& e) {
                using Kind = std::decay_t<decltype(e)>;
                // The branches have to be `if constexpr`: the lambda is compiled once per event
                // type, and a member such as `size` or `offset` need not exist in the others.
                if constexpr (std::is_same_v<Kind, DeviceInformation>) {
                    device = e;
                } else if constexpr (std::is_same_v<Kind, DumpStarted>) {
                    dump_size = e.size;
                } else if constexpr (std::is_same_v<Kind, ReadFailed>) {
                    failed_at = e.offset;
                } else if constexpr (std::is_same_v<Kind, ChecksumChecked>) {
                    checksum = e;
                } else if constexpr (std::is_same_v<Kind, CatalogImageChecked>) {
                    catalog_image = e;
                } else if constexpr (std::is_same_v<Kind, DatVerified>) {
                    verified = e;
                } else if constexpr (std::is_same_v<Kind, DatConflictFound>) {
                    // Conflicts accumulate in order of arrival, while the optional members keep
                    // just the latest event of their kind.
                    conflicts.push_back(e);
                } else if constexpr (std::is_same_v<Kind, DumpVouched>) {
                    witness = e.witness;
                } else if constexpr (std::is_same_v<Kind, SecondReadDiffers>) {
                    differs = e;
                } else if constexpr (std::is_same_v<Kind, ReadsDiagnosed>) {
                    diagnosed = e;
                } else if constexpr (std::is_same_v<Kind, ReadsSettled>) {
                    settled = e;
                } else if constexpr (std::is_same_v<Kind, ReadsNotSettled>) {
                    not_settled = e;
                } else if constexpr (std::is_same_v<Kind, SaveFailed>) {
                    save_error = e.cause;
                } else if constexpr (std::is_same_v<Kind, DumperStillInUse>) {
                    still_in_use = e;
                } else if constexpr (std::is_same_v<Kind, PieceRead>) {
                    // An empty std::function throws when called, so a sink made without a callback
                    // skips pieces here.
                    if (on_piece)
                        on_piece(e);
                }
                // Every other kind is told by the operation's result.
            },
            event);
    };
}

}  // namespace kestrel::cli

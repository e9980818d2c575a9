#include "catalog/dat_bytes.h"

#include <algorithm>

namespace kestrel {

std::string_view DatTextSource::next_piece() {
    const std::string_view piece = text_.substr(0, std::max<std::size_t>(piece_, 1));
    text_.remove_prefix(piece.size());
    return piece;
}

int DatBytes::refill() {
    piece_ = source_.next_piece();
    return piece_.empty() ? -1 : static_cast<unsigned char>(piece_.front());
}

std::string_view DatBytes::look(std::size_t count) {
    if (piece_.size() < count) {
        std::string joined(piece_);
        for (std::string_view next;
             joined.size() < count && !(next = source_.next_piece()).empty();) {
            joined.append(next);
        }
        joined_ = std::move(joined);
        piece_ = joined_;
    }
    return piece_.substr(0, count);
}

}  // namespace kestrel

#pragma once
// The bytes of a DAT as the readers take them: a piece at a time from a source (a file
// read through one fixed buffer, or a text in memory), so that no reader needs the whole
// file at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

class DatSource {
  public:
    virtual ~DatSource() = default;
    // The next piece, valid until the next call; empty at the end, and after a failure.
    virtual std::string_view next_piece() = 0;
    // Why the bytes ended before the file did, or nothing.
    virtual std::optional<std::string> failure() const { return std::nullopt; }
    // How many bytes there are in all, as known before reading them.
    virtual std::uint64_t size() const = 0;
};

// A text in memory, handed out in pieces of at most `piece` bytes (no copy).
class DatTextSource : public DatSource {
  public:
    DatTextSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
    std::string_view next_piece() override;
    std::uint64_t size() const override { return size_; }

  private:
    std::string_view text_;
    std::size_t piece_;
    std::uint64_t size_ = text_.size();
};

// The readers' cursor over a source: a byte at a time, or the rest of the current piece.
class DatBytes {
  public:
    explicit DatBytes(DatSource& source) : source_(source) {}

    // The next byte without taking it, or -1 at the end.
    int peek() { return piece_.empty() ? refill() : static_cast<unsigned char>(piece_.front()); }
    // Takes the byte peek() gave.
    void skip() {
        piece_.remove_prefix(1);
        ++taken_;
    }
    // The bytes of the current piece not yet taken, the next piece when none are left;
    // empty at the end.
    std::string_view piece() {
        if (piece_.empty()) {
            refill();
        }
        return piece_;
    }
    // Takes `count` bytes of piece().
    void skip(std::size_t count) {
        piece_.remove_prefix(count);
        taken_ += count;
    }
    // The next `count` bytes (fewer at the end) without taking them, joined across pieces.
    std::string_view look(std::size_t count);

    std::uint64_t taken() const { return taken_; }
    const DatSource& source() const { return source_; }

  private:
    int refill();

    DatSource& source_;
    std::string_view piece_;
    std::string joined_;  // what look() joined across pieces, read before the source's rest
    std::uint64_t taken_ = 0;
};

}  // namespace kestrel

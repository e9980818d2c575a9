#include "catalog/dat_file_source.h"

#include <vector>

#include "catalog/dat_file.h"
#include "device/regular_file.h"

namespace kestrel {
namespace {

class OpenedDatFile : public DatSource {
  public:
    explicit OpenedDatFile(RegularFile file) : file_(std::move(file)), buffer_(kDatFilePiece) {}

    std::string_view next_piece() override {
        if (failure_)
            return {};
        const std::optional<std::size_t> got = file_.read(buffer_.data(), buffer_.size());
        if (!got) {
            failure_ = "cannot read the file: " + file_.error();
            return {};
        }
        read_ += *got;
        if (read_ > file_.size()) {
            failure_ = "the file changed while it was read";
            return {};
        }
        return std::string_view(buffer_.data(), *got);
    }
    std::optional<std::string> failure() const override { return failure_; }
    std::uint64_t size() const override { return file_.size(); }

  private:
    RegularFile file_;
    std::uint64_t read_ = 0;
    std::vector<char> buffer_;
    std::optional<std::string> failure_;
};

std::string refusal_text(const RegularFileRefusal& refused) {
    if (refused.kind != RegularFileRefusal::Kind::NotAFile)
        return "cannot read the file: " + refused.what;
    if (refused.what.empty())
        return "not a regular file";
    return refused.what + ", not a DAT file";
}

}  // namespace

std::variant<std::unique_ptr<DatSource>, std::string> open_dat_file(
    const std::filesystem::path& path) {
    auto opened = RegularFile::open(path);
    if (const auto* refused = std::get_if<RegularFileRefusal>(&opened))
        return refusal_text(*refused);
    RegularFile& file = std::get<RegularFile>(opened);
    if (file.size() > kMaxDatFileBytes) {
        return std::to_string(file.size()) + " bytes, more than the " +
               std::to_string(kMaxDatFileBytes >> 20) + " MiB a DAT file may have";
    }
    return std::make_unique<OpenedDatFile>(std::move(file));
}

}  // namespace kestrel

/*
 * Works out from a 7z archive's header how much memory its decoders would ask for, so that an
 * archive can be refused before its contents are decoded. The fixed start of the file leads to the
 * header. A plain header is parsed at once; an encoded one first has its own coder checked, is
 * expanded with liblzma and then goes through the same parse. The parsing functions share one
 * HeaderReader, whose position only moves forward, so each must consume its fields in file order,
 * even those whose values are dropped. An empty result means no reason to refuse was found, not
 * that the archive is whole.
 */
#include "operations/library/sevenzip_coders.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace kestrel {
namespace {

// The header's property ids that lead to the coders.
enum Property : std::uint8_t {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kEncodedHeader = 0x17,
};

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Offsets in the archive count from the end of these 32 bytes, so this is added to both the
// header's offset and the pack position.
constexpr std::size_t kSignatureHeaderSize = 32;
// A header listing the files of a cartridge collection is a few hundred KiB at most.
constexpr std::uint64_t kLargestHeader = 16u << 20;
// More coders or folders than any writer makes are a sign of a forged header.
constexpr std::uint64_t kMostCoders = 64;
constexpr std::uint64_t kMostFolders = 1u << 20;

std::uint32_t le32(const std::uint8_t* bytes) {
    // Each byte is widened before its shift: as a plain int, a high byte shifted by 24 would reach
    // the sign bit. The bytes 00 00 00 04 give 0x04000000, or 64 MiB as a dictionary size, on a
    // host of any byte order.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint64_t le64(const std::uint8_t* bytes) {
    return std::uint64_t(le32(bytes)) | std::uint64_t(le32(bytes + 4)) << 32;
}

// A coder's method and properties, and the memory they ask of its decoder.
struct Coder {
    std::vector<std::uint8_t> id;
    std::vector<std::uint8_t> properties;

    bool is(std::initializer_list<std::uint8_t> method) const {
        // The lengths are compared first, since std::equal takes the second range to be as long as
        // the first.
        return id.size() == method.size() && std::equal(id.begin(), id.end(), method.begin());
    }
    bool lzma() const { return is({0x03, 0x01, 0x01}); }
    bool lzma2() const { return is({0x21}); }
    bool ppmd() const { return is({0x03, 0x04, 0x01}); }
    bool aes() const { return is({0x06, 0xF1, 0x07, 0x01}); }

    // The dictionary or model it asks for; none when it is malformed.
    std::optional<std::uint64_t> memory() const {
        // Both methods have five property bytes, with the size in the last four. The length test
        // also keeps le32 within the vector.
        if (lzma() || ppmd())
            return properties.size() == 5 ? std::optional<std::uint64_t>(le32(&properties[1]))
                                          : std::nullopt;
        if (lzma2()) {
            if (properties.size() != 1 || properties[0] > 40)
                return std::nullopt;
            const unsigned bits = properties[0];
            // The low bit picks 2 or 3 and the rest is the shift: 24 gives 2 << 23, 16 MiB, and 25
            // gives 3 << 23, 24 MiB. 40 would give 4 GiB and stands for one byte less.
            return bits == 40 ? 0xFFFFFFFFull : std::uint64_t(2 | (bits & 1)) << (bits / 2 + 11);
        }
        // Any other coder, AES among them, counts as asking for nothing and so is not refused for
        // its memory.
        return 0;
    }
};

struct Folder {
    std::vector<Coder> coders;
    std::uint64_t unpack_size = 0;  // its last coder's output: the folder's bytes
};

// The header's bytes, read with every bound checked: a read past the end fails the parse.
class HeaderReader {
  public:
    explicit HeaderReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool byte(std::uint8_t& value) {
        if (at_ >= bytes_.size())
            return false;
        value = bytes_[at_++];
        return true;
    }
    // 7z's NUMBER: the first byte's leading one bits count the bytes that follow.
    bool number(std::uint64_t& value) {
        std::uint8_t first = 0;
        if (!byte(first))
            return false;
        value = 0;
        // The bytes 0x81 0x23 give 0x123: the top bit of 0x81 is set, so 0x23 becomes the low
        // byte; the next bit is clear, so the remaining bits, 1, are placed above it at bit 8.
        for (unsigned i = 0; i < 8; ++i) {
            const std::uint8_t mask = std::uint8_t(0x80 >> i);
            if ((first & mask) == 0) {
                value |= std::uint64_t(first & (mask - 1)) << (8 * i);
                return true;
            }
            std::uint8_t next = 0;
            if (!byte(next))
                return false;
            value |= std::uint64_t(next) << (8 * i);
        }
        // Only a first byte of 0xFF gets here, with all eight bytes after it read.
        return true;
    }
    bool skip(std::uint64_t count) {
        // at_ never exceeds the size, so the subtraction cannot wrap, whereas at_ + count could
        // for a count near 2^64.
        if (count > bytes_.size() - at_)
            return false;
        at_ += std::size_t(count);
        return true;
    }
    bool bytes(std::uint64_t count, std::vector<std::uint8_t>& into) {
        if (count > bytes_.size() - at_)
            return false;
        into.assign(bytes_.begin() + std::ptrdiff_t(at_),
                    bytes_.begin() + std::ptrdiff_t(at_ + count));
        at_ += std::size_t(count);
        return true;
    }
    // A digest list of `count` items: all defined, or a bit each, then their CRC-32s.
    bool digests(std::uint64_t count) {
        std::uint8_t all = 0;
        // The bound on `count` also keeps 4 * defined, below, from wrapping.
        if (!byte(all) || count > bytes_.size())
            return false;
        std::uint64_t defined = count;
        if (!all) {
            defined = 0;
            // One byte serves eight items, highest bit first. A count of 10 reads two bytes and
            // takes the top two bits of the second.
            for (std::uint64_t i = 0; i < count; i += 8) {
                std::uint8_t bits = 0;
                if (!byte(bits))
                    return false;
                for (unsigned bit = 0; bit < 8 && i + bit < count; ++bit)
                    defined += (bits >> (7 - bit)) & 1;
            }
        }
        return skip(4 * defined);
    }

  private:
    // A reference, not a copy: the vector must outlive the reader and stay unchanged while it is
    // in use.
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

struct StreamsInfo {
    std::uint64_t pack_position = 0;
    std::vector<std::uint64_t> pack_sizes;
    std::vector<Folder> folders;
};

bool read_pack_info(HeaderReader& reader, StreamsInfo& info) {
    std::uint64_t streams = 0;
    if (!reader.number(info.pack_position) || !reader.number(streams) || streams > kMostFolders)
        return false;
    for (std::uint8_t id = 0;;) {
        if (!reader.byte(id))
            return false;
        if (id == kEnd)
            return true;
        if (id == kSize) {
            // `streams` was bounded above, so this takes at most 8 MiB whatever the header claims.
            // Without a kSize part the list stays empty, which the caller has to test before using
            // it.
            info.pack_sizes.resize(std::size_t(streams));
            for (std::uint64_t& size : info.pack_sizes) {
                if (!reader.number(size))
                    return false;
            }
        } else if (id == kCrc) {
            if (!reader.digests(streams))
                return false;
        } else {
            return false;
        }
    }
}

bool read_folder(HeaderReader& reader, Folder& folder, std::uint64_t& outputs) {
    std::uint64_t coders = 0;
    if (!reader.number(coders) || coders == 0 || coders > kMostCoders)
        return false;
    std::uint64_t inputs = 0;
    outputs = 0;
    for (std::uint64_t i = 0; i < coders; ++i) {
        std::uint8_t flags = 0;
        Coder coder;
        // The low four bits of the flags give the length of the method id; 0x10 says that stream
        // counts follow, and 0x20 that properties do.
        if (!reader.byte(flags) || (flags & 0x80) || !reader.bytes(flags & 0x0F, coder.id))
            return false;
        std::uint64_t in = 1;
        std::uint64_t out = 1;
        if ((flags & 0x10) &&
            (!reader.number(in) || !reader.number(out) || in > kMostCoders || out > kMostCoders))
            return false;
        // At most 64 coders of at most 64 streams each: neither sum can pass 4096.
        inputs += in;
        outputs += out;
        std::uint64_t size = 0;
        if ((flags & 0x20) && (!reader.number(size) || !reader.bytes(size, coder.properties)))
            return false;
        folder.coders.push_back(std::move(coder));
    }
    // Zero outputs are ruled out first, as outputs - 1 would wrap. The second test does the same
    // for `packed` below.
    if (outputs == 0 || inputs < outputs - 1)
        return false;
    // All outputs but one feed another coder's input, and each such link is a pair of numbers.
    // They are read only to move past them.
    for (std::uint64_t pair = 0; pair + 1 < outputs; ++pair) {
        std::uint64_t in = 0;
        std::uint64_t out = 0;
        if (!reader.number(in) || !reader.number(out))
            return false;
    }
    // The inputs fed by no coder come from packed streams. Four coders with 7 inputs and 4 outputs
    // have 3 links, which leaves 4 packed streams and as many indexes. A single packed stream has
    // no index written, hence the packed > 1 below.
    const std::uint64_t packed = inputs - (outputs - 1);
    for (std::uint64_t stream = 0; packed > 1 && stream < packed; ++stream) {
        std::uint64_t index = 0;
        if (!reader.number(index))
            return false;
    }
    return true;
}

bool read_unpack_info(HeaderReader& reader, StreamsInfo& info) {
    std::uint8_t id = 0;
    std::uint64_t folders = 0;
    std::uint8_t external = 0;
    // Folders kept elsewhere ("external") are a feature no writer uses.
    if (!reader.byte(id) || id != kFolder || !reader.number(folders) || folders > kMostFolders ||
        !reader.byte(external) || external != 0)
        return false;
    info.folders.resize(std::size_t(folders));
    // The sizes come after all the folders, not within each, so every folder's number of outputs
    // is kept until then.
    std::vector<std::uint64_t> outputs(info.folders.size());
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        if (!read_folder(reader, info.folders[i], outputs[i]))
            return false;
    }
    if (!reader.byte(id) || id != kCodersUnpackSize)
        return false;
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        for (std::uint64_t out = 0; out < outputs[i]; ++out) {
            // Each output overwrites the one before, so the last size stays: outputs of 100 and 90
            // bytes leave 90.
            if (!reader.number(info.folders[i].unpack_size))
                return false;
        }
    }
    for (;;) {
        if (!reader.byte(id))
            return false;
        if (id == kEnd)
            return true;
        if (id != kCrc || !reader.digests(folders))
            return false;
    }
}

// The streams' pack and unpack parts; what follows them (the sub-streams, the files) holds
// no coder and is left unread.
bool read_streams_info(HeaderReader& reader, StreamsInfo& info) {
    std::uint8_t id = 0;
    if (!reader.byte(id))
        return false;
    if (id == kPackInfo) {
        if (!read_pack_info(reader, info) || !reader.byte(id))
            return false;
    }
    // Any other id here leaves the folders empty and still succeeds. header_refusal then has
    // nothing to refuse, while an encoded header is turned down for not having exactly one folder.
    if (id == kUnpackInfo && !read_unpack_info(reader, info))
        return false;
    return true;
}

// Whether every coder of `folders` asks at most the bound; an encrypted one is said apart.
std::optional<VerifyFailure> folders_refusal(const std::vector<Folder>& folders) {
    for (const Folder& folder : folders) {
        for (const Coder& coder : folder.coders) {
            const std::optional<std::uint64_t> memory = coder.memory();
            if (!memory)
                return VerifyFailure::ArchiveNotRead;
            // Each coder is held against the bound by itself; the sizes are not added up. The
            // first coder to fail decides the answer.
            if (*memory > kLargestSevenzipMemory)
                return VerifyFailure::DictionaryTooLarge;
        }
    }
    return std::nullopt;
}

// Expands the one-coder LZMA or LZMA2 folder `folder` packed at `offset` into `header`;
// its memory was checked already.
bool expand_header(RegularFile& file, std::uint64_t offset, std::uint64_t packed_size,
                   const Folder& folder, std::vector<std::uint8_t>& header) {
    const Coder& coder = folder.coders.front();
    // Both sizes come from the archive and are checked before memory is set aside for them: at
    // most 16 MiB each.
    if (packed_size > kLargestHeader || folder.unpack_size > kLargestHeader)
        return false;
    std::vector<std::uint8_t> packed(std::size_t(packed_size), 0);
    if (!file.read_at(offset, packed.data(), packed.size()))
        return false;
    lzma_filter filters[2] = {{coder.lzma() ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    // With a null allocator liblzma allocates the options with malloc, which is why they are
    // released with free.
    if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(),
                               coder.properties.size()) != LZMA_OK)
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = lzma_raw_decoder(&stream, filters);
    // The options are not needed once the decoder is set up; freeing them before the test covers
    // success and failure alike.
    free(filters[0].options);
    if (started != LZMA_OK)
        return false;
    header.assign(std::size_t(folder.unpack_size), 0);
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = header.data();
    stream.avail_out = header.size();
    // 7-Zip's LZMA streams carry no end mark: the header ends where its size says.
    lzma_ret coded = LZMA_OK;
    while (coded == LZMA_OK && stream.avail_out > 0 && stream.avail_in > 0)
        coded = lzma_code(&stream, LZMA_RUN);
    // Only a full output counts. A stream cut short runs out of input with room left in `header`,
    // and is refused.
    const bool whole = stream.avail_out == 0 && (coded == LZMA_OK || coded == LZMA_STREAM_END);
    lzma_end(&stream);
    return whole;
}

// The coders of a plain header: those of its additional and main streams.
std::optional<VerifyFailure> header_refusal(const std::vector<std::uint8_t>& header) {
    HeaderReader reader(header);
    std::uint8_t id = 0;
    // `id` is used twice: it must first be the header's mark, and then holds the id of the first
    // section.
    if (!reader.byte(id) || id != kHeader || !reader.byte(id))
        return VerifyFailure::ArchiveNotRead;
    if (id == kArchiveProperties) {
        for (;;) {
            std::uint8_t type = 0;
            std::uint64_t size = 0;
            if (!reader.byte(type))
                return VerifyFailure::ArchiveNotRead;
            if (type == kEnd)
                break;
            // Properties carry their size, so unknown ones can be stepped over. A size past the
            // end fails the parse.
            if (!reader.number(size) || !reader.skip(size))
                return VerifyFailure::ArchiveNotRead;
        }
        if (!reader.byte(id))
            return VerifyFailure::ArchiveNotRead;
    }
    // Additional streams are a feature no writer uses, nor libarchive reads.
    if (id == kAdditionalStreamsInfo)
        return VerifyFailure::ArchiveNotRead;
    if (id != kMainStreamsInfo)
        return std::nullopt;  // no streams: the files listed are empty
    StreamsInfo info;
    if (!read_streams_info(reader, info))
        return VerifyFailure::ArchiveNotRead;
    return folders_refusal(info.folders);
}

}  // namespace

std::optional<VerifyFailure> sevenzip_memory_refusal(RegularFile& file) {
    std::vector<std::uint8_t> start(kSignatureHeaderSize, 0);
    if (!file.read_at(0, start.data(), start.size()) ||
        std::memcmp(start.data(), kSignature, sizeof kSignature) != 0)
        return std::nullopt;  // no 7z archive: libarchive says what it is not
    const std::uint64_t next_offset = le64(&start[12]);
    const std::uint64_t next_size = le64(&start[20]);
    if (next_size == 0)
        return std::nullopt;  // an empty archive
    // The test of the offset also keeps its sum with the 32 bytes below from wrapping.
    if (next_size > kLargestHeader || next_offset > file.size())
        return VerifyFailure::ArchiveNotRead;
    std::vector<std::uint8_t> header(std::size_t(next_size), 0);
    if (!file.read_at(kSignatureHeaderSize + next_offset, header.data(), header.size()))
        return VerifyFailure::ArchiveNotRead;
    // front() is valid because a size of zero has returned already.
    if (header.front() != kEncodedHeader)
        return header_refusal(header);

    HeaderReader reader(header);
    // The mark read into `id` is consumed because the streams' description starts right after it.
    std::uint8_t id = 0;
    StreamsInfo encoded;
    if (!reader.byte(id) || !read_streams_info(reader, encoded) || encoded.folders.size() != 1 ||
        encoded.pack_sizes.empty())
        return VerifyFailure::ArchiveNotRead;
    const Folder& folder = encoded.folders.front();
    // Asked before the other checks: AES counts as zero memory, and an encrypted header would
    // otherwise end as ArchiveNotRead.
    if (std::any_of(folder.coders.begin(), folder.coders.end(),
                    [](const Coder& coder) { return coder.aes(); }))
        return VerifyFailure::Encrypted;
    // This must come before expand_header, whose decoder allocates the dictionary the properties
    // ask for.
    if (const std::optional<VerifyFailure> refused = folders_refusal(encoded.folders))
        return refused;
    // 7-Zip and libarchive encode a header with LZMA or LZMA2 alone.
    if (folder.coders.size() != 1 || !(folder.coders[0].lzma() || folder.coders[0].lzma2()))
        return VerifyFailure::ArchiveNotRead;
    std::vector<std::uint8_t> plain;
    try {
        if (!expand_header(file, kSignatureHeaderSize + encoded.pack_position,
                           encoded.pack_sizes.front(), folder, plain))
            return VerifyFailure::ArchiveNotRead;
    } catch (const std::bad_alloc&) {
        return VerifyFailure::OutOfMemory;
    }
    // The expanded header has to be a plain one. Another encoded header inside it fails the test
    // of its first byte, so expansion goes one level deep at most.
    return header_refusal(plain);
}

}  // namespace kestrel

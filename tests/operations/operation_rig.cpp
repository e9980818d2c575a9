#include "operation_rig.h"

#include <array>
#include <random>
#include <sstream>
#include <type_traits>

#include "tests/operations/file_error_name.h"

namespace kestrel::test {
namespace {

constexpr char kDumperDrive = 'E';
constexpr std::array<std::uint8_t, 16> kFirmware = {'K', 'S', 'T', ' ', 'F', 'W'};

std::string hex(std::uint32_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

std::filesystem::path make_temporary_folder() {
    std::random_device random;
    for (;;) {
        auto folder = std::filesystem::temp_directory_path() /
                      ("kestrel-operations-" + std::to_string(random()));
        if (std::filesystem::create_directory(folder))
            return folder;
    }
}

constexpr const char* kChecks[] = {"matches", "differs", "cannot"};
constexpr const char* kSources[] = {
    "header", "table", "paging", "windows", "codemasters header", "reachable limit"};
constexpr const char* kWitnesses[] = {"dat", "catalogue", "checksum", "second read", "nothing"};
constexpr const char* kBusChecks[] = {"confirms", "contradicts", "inconclusive", "failed"};

}  // namespace

std::string describe(const RomSizeFinding& size) {
    return "size " + (size.size ? hex(*size.size) : std::string("-")) + " from " +
           kSources[int(size.source)] + ", bus " + kBusChecks[int(size.bus_check)];
}

std::string describe(const DatSerialLooked& looked) {
    constexpr const char* kResults[] = {"not listed", "found", "shared"};
    std::string games;
    for (const DatCandidate& candidate : looked.candidates)
        games += (games.empty() ? "" : "; ") + candidate.game;
    return "DatSerial " + std::string(kResults[int(looked.result)]) + " " + looked.serial + " x" +
           std::to_string(looked.entries) + " {" + games + "}" +
           (looked.others ? " +" + std::to_string(looked.others) + " others" : std::string()) +
           (looked.dat_size ? " dat " + hex(*looked.dat_size) : std::string()) + " bus " +
           kBusChecks[int(looked.bus_check)] +
           (looked.rom_size ? " rom " + hex(*looked.rom_size) : std::string());
}

// " D3 A29" for each suspect, by line and contact.
std::string describe_suspects(const Diagnosis& diagnosis) {
    std::string text;
    for (const Suspect& suspect : diagnosis.suspects)
        text += " " + suspect.line + " " + suspect.contact;
    return text;
}

std::string describe(const Event& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, DeviceNotFound>)
                return "DeviceNotFound";
            else if constexpr (std::is_same_v<E, DumperInUse>)
                return "DumperInUse " + e.program + " " + std::to_string(e.process_id) + " " +
                       std::to_string(e.wait.count()) + " ms";
            else if constexpr (std::is_same_v<E, DumperStillInUse>)
                return "DumperStillInUse " + e.program + " " + std::to_string(e.process_id) + " " +
                       std::to_string(e.waited.count()) + " ms";
            else if constexpr (std::is_same_v<E, DeviceInformation>)
                return "DeviceInformation " + e.label + " / " + e.firmware_id;
            else if constexpr (std::is_same_v<E, MdCatalogHit>)
                return "MdCatalogHit " + std::to_string(e.index);
            else if constexpr (std::is_same_v<E, SmsCatalogHit>)
                return "SmsCatalogHit " + std::to_string(e.index);
            else if constexpr (std::is_same_v<E, CartridgeUnknown>)
                return e.looks_like == Console::SMS ? "CartridgeUnknown, looks like SMS"
                                                    : "CartridgeUnknown";
            else if constexpr (std::is_same_v<E, DumpStarted>)
                return "DumpStarted " + hex(e.size);
            else if constexpr (std::is_same_v<E, PieceRead>)
                return std::string(e.second ? "SecondPieceRead " : "PieceRead ") + hex(e.offset) +
                       "+" + hex(e.length) + "/" + hex(e.size);
            else if constexpr (std::is_same_v<E, OutOfMemory>)
                return "OutOfMemory";
            else if constexpr (std::is_same_v<E, ReadFailed>)
                return "ReadFailed " + hex(e.offset);
            else if constexpr (std::is_same_v<E, DumpCanceled>)
                return "DumpCanceled";
            else if constexpr (std::is_same_v<E, SaveFailed>)
                return "SaveFailed " + file_error_name(e.cause);
            else if constexpr (std::is_same_v<E, ImageSaved>)
                return "ImageSaved " + hex(e.size) + " crc " + hex(e.hashes.crc32);
            else if constexpr (std::is_same_v<E, MdHeaderFound>)
                return "MdHeaderFound " + e.header.overseas_title + " " + describe(e.size) +
                       (e.unsettled ? " unsettled" : "") +
                       (e.garbled_serial ? " garbled serial" : "") +
                       (e.unreachable ? " unreachable" : "");
            else if constexpr (std::is_same_v<E, CartridgeNotWhollyReachable>)
                return std::string(e.part == MdUnreachable::RomPast4MiB ? "RomPast4MiB "
                                                                        : "SaveSharesRom ") +
                       hex(e.read) + " of " + hex(e.declared);
            else if constexpr (std::is_same_v<E, SmsMapperFound>)
                return std::string("SmsMapperFound ") + sms_mapper_name(e.mapper) +
                       (e.size.size ? " " + describe(e.size) : std::string());
            else if constexpr (std::is_same_v<E, SmsHeaderFound>)
                return "SmsHeaderFound " + hex(e.header.offset) + " " + describe(e.size);
            else if constexpr (std::is_same_v<E, ChecksumChecked>)
                return !e.header ? std::string("Checksum no header")
                                 : "Checksum " + std::string(kChecks[int(e.result)]) + " " +
                                       hex(e.stated) + " " +
                                       (e.computed ? hex(*e.computed) : std::string("-"));
            else if constexpr (std::is_same_v<E, DatVerified>)
                return "DatVerified " + e.game + " / " + e.rom + " (" + e.dat_name + " " +
                       e.dat_version + ", " + dat_hash_name(e.hash) + ")";
            else if constexpr (std::is_same_v<E, DatConflictFound>)
                return "DatConflict " + e.game + " (" + e.dat_name + " " + e.dat_version + ") " +
                       dat_hash_name(e.hash);
            else if constexpr (std::is_same_v<E, DumpVouched>)
                return std::string("DumpVouched ") + kWitnesses[int(e.witness)];
            else if constexpr (std::is_same_v<E, SecondReadStarted>)
                return "SecondReadStarted " + hex(e.size);
            else if constexpr (std::is_same_v<E, SecondReadDiffers>)
                return "SecondReadDiffers " + std::to_string(e.count) + " from " +
                       hex(e.first_offset);
            else if constexpr (std::is_same_v<E, DatSerialLooked>)
                return describe(e);
            else if constexpr (std::is_same_v<E, CatalogImageChecked>)
                return "CatalogImage " + std::to_string(e.index) +
                       (e.matches ? " matches" : " differs");
            else if constexpr (std::is_same_v<E, ReadsDiagnosed>)
                return std::string(e.reads_agree ? "ReadsAgreeDiagnosed" : "ReadsDiagnosed") +
                       describe_suspects(e.diagnosis);
            else if constexpr (std::is_same_v<E, ReadsSettled>)
                return "ReadsSettled " + std::to_string(e.rereads) + " of " +
                       std::to_string(e.pieces);
            else if constexpr (std::is_same_v<E, ReadsNotSettled>)
                return "ReadsNotSettled " + std::to_string(e.rereads) + " of " +
                       std::to_string(e.pieces) + " at " + hex(e.offset);
        },
        event);
}

OperationRig::OperationRig() : folder_(make_temporary_folder()) {
    install();
}

OperationRig::OperationRig(sim::Console console, std::vector<std::uint8_t> rom)
    : dumper_(std::make_unique<sim::SimDumper>(console, std::move(rom), "KESTREL", kFirmware)),
      folder_(make_temporary_folder()) {
    install();
    platform_.attach(kDumperDrive, dumper_.get());
}

void OperationRig::install() {
    platform_.add_other_drive('C', false, "SYSTEM");
}

OperationRig::~OperationRig() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> OperationRig::folder_entries() const {
    return test::folder_entries(folder_);
}

}  // namespace kestrel::test

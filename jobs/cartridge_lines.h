#pragma once
// How the jobs word what a cartridge's own header says: the lines of Info for a cartridge
// the catalogue does not know, and the check lines after a dump. Templates over the job
// class, so that every text goes through the job's own tr().

#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <variant>

#include "catalog/sms_catalog.h"
#include "jobs/job_texts.h"
#include "operations/cartridge_header_events.h"
#include "operations/events.h"
#include "ui/rom_size_preset.h"

class TabGui;

namespace kestrel {

// "512 KB" for whole KiB, else the bytes.
QString size_text(std::uint32_t bytes);
// A header title as display text: ASCII as it is, Shift-JIS converted.
QString header_title_text(const std::string& raw);
// "Japan, Americas, Europe".
QStringList md_region_names(const MdRegions& regions);
QString sms_region_name(SmsRegion region);

// "SHA-1", "MD5", ...: a hash as a person reads it.
QString hash_text(DatHash hash);

template <class Job>
QString md_save_memory_text(const std::optional<MdSaveMemory>& save) {
    if (!save)
        return Job::tr("none");
    const QString kind =
        save->kind == MdSaveKind::Eeprom ? Job::tr("serial EEPROM") : Job::tr("SRAM");
    const QString lanes = save->lanes == MdSaveLanes::Odd    ? Job::tr("odd bytes")
                          : save->lanes == MdSaveLanes::Even ? Job::tr("even bytes")
                                                             : Job::tr("every byte");
    return (save->battery_backed ? Job::tr("battery-backed ") : QString()) + kind + ", " + lanes +
           Job::tr(" at 0x") + hex_text(save->start) + "-0x" + hex_text(save->end);
}

// Where a ROM size came from and what the bus said of it.
template <class Job>
QString size_source_text(const RomSizeFinding& size) {
    QString text;
    switch (size.source) {
        case RomSizeSource::Header:
            text = Job::tr("from the header");
            break;
        case RomSizeSource::SizeTable:
            text = Job::tr("from the table of cartridges whose header states the wrong size");
            break;
        case RomSizeSource::PagingProbe:
            text = Job::tr("from the paging probe");
            break;
        case RomSizeSource::FixedWindows:
            text = Job::tr("from where the unpaged cartridge repeats");
            break;
        case RomSizeSource::CodemastersHeader:
            text = Job::tr("from the Codemasters header");
            break;
        case RomSizeSource::ReachableLimit:
            text = Job::tr("the first 4 MiB, all the dumper reaches");
            break;
    }
    switch (size.bus_check) {
        case SizeCheck::Confirms:
            return text + Job::tr(", confirmed on the bus");
        case SizeCheck::Contradicts:
            return text +
                   (size.source == RomSizeSource::Header || size.source == RomSizeSource::SizeTable
                        ? Job::tr(", though the bus shows another size")
                        : Job::tr(", though the header says otherwise"));
        case SizeCheck::ReadFailed:
            return text + Job::tr(", the bus could not be read");
        case SizeCheck::Inconclusive:
            break;
    }
    return text;
}

// The preset of ROM SIZE, or which size to dump when the list has no entry of it.
template <class Job>
void preset_or_name_size(Job& job, Console console, std::uint32_t size) {
    if (rom_size_listed(console, size)) {
        preset_rom_size(job.owner, static_cast<int>(size));
        return;
    }
    emit job.log(Job::tr("ROM SIZE has no entry of ") + size_text(size) +
                 Job::tr(": dump it with kestrel-cli dump --size ") + QString::number(size));
}

// The ROM size line, then the preset of ROM SIZE, or which size to dump when the list has
// no entry of it.
template <class Job>
void log_header_size(Job& job, Console console, const RomSizeFinding& size) {
    if (!size.size)
        return;
    emit job.log(Job::tr("ROM size: ") + size_text(*size.size) + ", " +
                 size_source_text<Job>(size));
    preset_or_name_size(job, console, *size.size);
}

// What the device does not reach of an MD cartridge whose header declares `declared` bytes.
template <class Job>
QString unreachable_text(MdUnreachable part, std::uint32_t declared) {
    if (part == MdUnreachable::RomPast4MiB)
        return Job::tr(
                   "The header declares a ROM of %1: past 4 MiB a cartridge pages its banks "
                   "through 0xA130F3-0xA130FF, which the dumper is not known to reach. A "
                   "dump reads the first 4 MiB alone, an incomplete image.")
            .arg(size_text(declared));
    return Job::tr(
               "The header declares save memory among the addresses of its %1 ROM: the "
               "cartridge switches between the two at 0xA130F1, which the dumper is not "
               "known to reach. A dump holds what shows at power-on, and Read SRAM cannot "
               "reach the save.")
        .arg(size_text(declared));
}

template <class Job>
void log_md_header(Job& job, const MdHeaderFound& found) {
    const MdHeader& header = found.header;
    const QString overseas = header_title_text(header.overseas_title);
    const QString domestic = header_title_text(header.domestic_title);
    emit job.log(Job::tr("--Cartridge header--"));
    emit job.log(Job::tr("Title: ") + (overseas.isEmpty() ? domestic : overseas));
    if (!overseas.isEmpty() && !domestic.isEmpty() && domestic != overseas)
        emit job.log(Job::tr("Domestic title: ") + domestic);
    emit job.log(Job::tr("Serial: ") + QString::fromLatin1(header.serial.c_str()));
    emit job.log(Job::tr("Region: ") + md_region_names(header.regions).join(", "));
    if (header.year)
        emit job.log(Job::tr("Year: ") + QString::number(*header.year));
    emit job.log(Job::tr("Save memory: ") + md_save_memory_text<Job>(header.save_memory));
    if (!header.save_memory)
        emit job.log(Job::tr("The header declares no save memory."));
    if (!found.doubtful()) {
        if (found.unreachable)
            emit job.log(unreachable_text<Job>(*found.unreachable, header.rom_size.value_or(0)));
        log_header_size(job, Console::MD, found.size);
        return;
    }
    emit job.log(
        found.unsettled
            ? Job::tr("The header read differently a second time: the contacts may be "
                      "dirty, and its title, serial and size may be garbled. Nothing is "
                      "named or sized from it; clean the contacts and press Info again.")
            : Job::tr("The serial holds characters no serial has: the contacts may be dirty, "
                      "and the header's title and size may be garbled too. Nothing is named "
                      "or sized from it; clean the contacts and press Info again."));
}

template <class Job>
void log_sms_header(Job& job, const SmsHeaderFound& found) {
    const SmsHeader& header = found.header;
    emit job.log(Job::tr("--Cartridge header--"));
    if (header.product_code)
        emit job.log(Job::tr("Product code: ") + QString::number(*header.product_code) +
                     Job::tr(", version ") + QString::number(header.version));
    emit job.log(Job::tr("Region: ") + sms_region_name(header.region));
    if (header.rom_size)
        emit job.log(Job::tr("Size in the header: ") + size_text(*header.rom_size));
    log_header_size(job, Console::SMS, found.size);
}

// The line that says what vouched for a saved dump.
template <class Job>
QString witness_text(DumpWitness witness) {
    switch (witness) {
        case DumpWitness::Dat:
            return Job::tr("Vouched for by a DAT of known-good dumps.");
        case DumpWitness::CatalogImageCrc:
            return Job::tr(
                "Vouched for by the catalogue's image CRC-32, a weaker source than a "
                "DAT.");
        case DumpWitness::InternalChecksum:
            return Job::tr("Vouched for by the internal checksum, a weaker source than a DAT.");
        case DumpWitness::SecondRead:
            return Job::tr("The cartridge reads the same twice, but no source knows this dump.");
        case DumpWitness::Nothing:
            break;
    }
    return Job::tr("Nothing vouches for this dump, and the second read is switched off.");
}

// What the dump's reads say of the cartridge's contacts: one line per suspect.
template <class Job>
void log_diagnosis(Job& job, const ReadsDiagnosed& diagnosed) {
    if (diagnosed.reads_agree)
        emit job.log(
            Job::tr("The two reads agree, but the image shows a stuck line: the second "
                    "read does not vouch for it. Nothing was saved."));
    else
        emit job.log(Job::tr("The two reads differ in ") +
                     QString::number(diagnosed.diagnosis.differing_bytes) +
                     Job::tr(" bytes: reading again only the pieces that differ."));
    for (const Suspect& suspect : diagnosed.diagnosis.suspects) {
        QString details = suspect.line.empty() ? Job::tr("no data") : utf8_text(suspect.line);
        if (!suspect.lane.empty())
            details += ", " + utf8_text(suspect.lane) + Job::tr(" byte");
        emit job.log(
            Job::tr("Suspect: contact ") + utf8_text(suspect.contact) + " (" + details +
            Job::tr(", count ") + QString::number(suspect.count) + Job::tr(", confidence ") +
            (suspect.confidence == Confidence::High ? Job::tr("high") : Job::tr("medium")) + ")");
    }
    if (diagnosed.diagnosis.suspects.empty())
        emit job.log(Job::tr("The differences name no single contact."));
    const auto& suspects = diagnosed.diagnosis.suspects;
    if (std::any_of(suspects.begin(), suspects.end(), [](const Suspect& suspect) {
            return suspect.kind == SuspectKind::MapperWrite;
        }))
        emit job.log(
            Job::tr("Every bank read the same: so reads a clean cartridge with another mapper "
                    "than Sega's too. Press Info, which finds the Codemasters, Korean and "
                    "MSX-style mappers, then Dump again."));
    if (diagnosed.reads_agree)
        emit job.log(Job::tr("Clean the cartridge's contacts and dump again."));
}

// The lines after "File CRC: 0x…": the internal checksum, and the catalogue's image CRC-32.
template <class Job>
void log_image_check(Job& job, const Event& event) {
    if (const auto* sum = std::get_if<ChecksumChecked>(&event)) {
        if (!sum->header) {
            emit job.log(Job::tr("Internal checksum: no header to check."));
        } else if (sum->result == ChecksumCheck::Matches) {
            emit job.log(Job::tr("Internal checksum: 0x") + hex_text(sum->stated) +
                         Job::tr(", matches."));
        } else if (sum->result == ChecksumCheck::Differs) {
            emit job.log(Job::tr("Internal checksum differs: the header says 0x") +
                         hex_text(sum->stated) + Job::tr(", the image sums to 0x") +
                         hex_text(*sum->computed) +
                         Job::tr(". The dump may be bad, though some genuine cartridges carry "
                                 "a wrong checksum."));
        } else {
            emit job.log(Job::tr("Internal checksum 0x") + hex_text(sum->stated) +
                         Job::tr(" cannot be checked: the image ends before the bytes it "
                                 "covers."));
        }
    } else if (const auto* dat = std::get_if<DatVerified>(&event)) {
        emit job.log(Job::tr("Verified: ") + shown_text(dat->game) + " (" +
                     shown_text(dat->dat_name) + " " + shown_text(dat->dat_version) + ", " +
                     hash_text(dat->hash) + ")");
    } else if (const auto* conflict = std::get_if<DatConflictFound>(&event)) {
        emit job.log(Job::tr("CRC-32 matches ") + shown_text(conflict->game) + " (" +
                     shown_text(conflict->dat_name) + " " + shown_text(conflict->dat_version) +
                     Job::tr("), but ") + hash_text(conflict->hash) +
                     Job::tr(" differs: not that game's known-good dump."));
    } else if (const auto* vouched = std::get_if<DumpVouched>(&event)) {
        emit job.log(witness_text<Job>(vouched->witness));
    } else if (const auto* differs = std::get_if<SecondReadDiffers>(&event)) {
        emit job.log(Job::tr("The second read differs from the first in ") +
                     QString::number(differs->count) + Job::tr(" bytes, the first at 0x") +
                     hex_text(differs->first_offset) + Job::tr(". Nothing was saved."));
        emit job.log(Job::tr("Clean the cartridge's contacts and dump again."));
    } else if (const auto* diagnosed = std::get_if<ReadsDiagnosed>(&event)) {
        log_diagnosis(job, *diagnosed);
    } else if (const auto* settled = std::get_if<ReadsSettled>(&event)) {
        emit job.log(Job::tr("Settled from ") + QString::number(settled->rereads) +
                     Job::tr(" re-reads of ") + QString::number(settled->pieces) +
                     Job::tr(" pieces; the settled image is checked like any dump."));
    } else if (const auto* unsettled = std::get_if<ReadsNotSettled>(&event)) {
        emit job.log(Job::tr("The piece at 0x") + hex_text(unsettled->offset) +
                     Job::tr(" still read differently after ") +
                     QString::number(unsettled->rereads) + Job::tr(" re-reads of ") +
                     QString::number(unsettled->pieces) + Job::tr(" pieces."));
    } else if (const auto* catalog = std::get_if<CatalogImageChecked>(&event)) {
        const std::uint32_t expected = sms_catalog[catalog->index].image_crc;
        if (catalog->matches)
            emit job.log(Job::tr("Catalogue image CRC: 0x") + hex_text(expected) +
                         Job::tr(", matches."));
        else
            emit job.log(Job::tr("Catalogue image CRC differs: the catalogue says 0x") +
                         hex_text(expected) + Job::tr(". The dump may be bad."));
    }
}

}  // namespace kestrel

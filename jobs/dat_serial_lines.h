#pragma once
// How the identify jobs word what the loaded DATs say of the header's serial: one line per
// game it names, or one line saying why it names none, then the ROM size the DATs set.
// Templates over the job class, so that every text goes through the job's own tr().

#include <QString>

#include "jobs/cartridge_lines.h"
#include "jobs/job_texts.h"
#include "operations/dat_serial_events.h"

namespace kestrel {

// "512 KiB" for whole KiB, else the bytes, as DAT listings give sizes.
QString dat_size_text(std::uint64_t bytes);

// What the bus said of the DATs' size, after ", from the DAT".
template <class Job>
QString dat_bus_text(SizeCheck check) {
    switch (check) {
        case SizeCheck::Confirms:
            return Job::tr(", confirmed on the bus");
        case SizeCheck::ReadFailed:
            return Job::tr(", the bus could not be read");
        case SizeCheck::Contradicts:
        case SizeCheck::Inconclusive:
            break;
    }
    return QString();
}

template <class Job>
void log_dat_serial(Job& job, Console console, const DatSerialLooked& looked) {
    const QString serial = shown_text(looked.serial);
    if (looked.result == DatSerialResult::NotListed) {
        emit job.log(Job::tr("DAT: no entry has the serial ") + serial);
        return;
    }
    if (looked.result == DatSerialResult::Shared) {
        emit job.log(Job::tr("DAT: the serial ") + serial + Job::tr(" is shared by ") +
                     QString::number(looked.entries) +
                     Job::tr(" entries and names no game; it is not used"));
        return;
    }
    for (const DatCandidate& candidate : looked.candidates) {
        emit job.log(Job::tr("DAT: ") + shown_text(candidate.game) + ", " +
                     dat_size_text(candidate.size) + " (" + shown_text(candidate.dat_name) + " " +
                     shown_text(candidate.dat_version) + ")");
    }
    if (looked.others > 0) {
        emit job.log(looked.others == 1 ? Job::tr("DAT: and 1 pre-release or re-release version")
                                        : Job::tr("DAT: and ") + QString::number(looked.others) +
                                              Job::tr(" pre-release or re-release versions"));
    }
    if (!looked.rom_size)
        return;
    if (looked.bus_size) {
        emit job.log(Job::tr("ROM size: ") + size_text(*looked.bus_size) +
                     Job::tr(", from the bus; the DAT says ") + size_text(*looked.dat_size));
    } else {
        emit job.log(Job::tr("ROM size: ") + size_text(*looked.rom_size) +
                     Job::tr(", from the DAT") + dat_bus_text<Job>(looked.bus_check));
    }
    preset_or_name_size(job, console, *looked.rom_size);
}

}  // namespace kestrel

#include "operations/verification_events.h"

namespace kestrel {

DatVerified dat_verified(const DatMatch& match) {
    return {match.entry->game, match.entry->rom, match.dat->name, match.dat->version,
            match.decided_by};
}

DatConflictFound dat_conflict_found(const DatConflict& conflict) {
    return {conflict.entry->game, conflict.entry->rom, conflict.dat->name, conflict.dat->version,
            conflict.differs};
}

bool witness_verifies(DumpWitness witness) {
    return witness == DumpWitness::Dat || witness == DumpWitness::CatalogImageCrc ||
           witness == DumpWitness::InternalChecksum;
}

const char* witness_name(DumpWitness witness) {
    switch (witness) {
        case DumpWitness::Dat:
            return "dat";
        case DumpWitness::CatalogImageCrc:
            return "catalogue";
        case DumpWitness::InternalChecksum:
            return "checksum";
        case DumpWitness::SecondRead:
            return "second_read";
        case DumpWitness::Nothing:
            break;
    }
    return "nothing";
}

const char* dat_hash_name(DatHash hash) {
    switch (hash) {
        case DatHash::Md5:
            return "md5";
        case DatHash::Sha1:
            return "sha1";
        case DatHash::Sha256:
            return "sha256";
        case DatHash::Crc32:
            break;
    }
    return "crc32";
}

}  // namespace kestrel

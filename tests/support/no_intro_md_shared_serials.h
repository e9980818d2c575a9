#pragma once
// Real DAT lines where retail cartridges, pre-release versions and re-releases share a
// serial, for the tests of naming a cartridge by its serial.
//
// Entries of No-Intro's "Sega - Mega Drive - Genesis" as the libretro-database project
// republishes it (metadat/no-intro/Sega - Mega Drive - Genesis.dat, commit
// 00351cd8ce3fd1dd815344347b3b4da277c34f91), copied unchanged but for leaving out the
// entries between them. That copy writes "(Unl)" and "(Aftermarket)" in the ROM's name
// only, not the game's.

namespace kestrel::test {

// Taz-Mania: MK-1032-00. Sword of Vermilion: the retail cart and its Sega Channel download.
// Aero the Acro-Bat: the European cart and its sample. T-76123-00: Taikou Risshiden and two
// pirate copies. EVIL0106-00: only demos of Tanglewood. T-95086-00: one game under two
// titles and a re-release.
inline constexpr const char kNoIntroMdSharedSerials[] = R"dat(clrmamepro (
	name "Sega - Mega Drive - Genesis"
	description "Sega - Mega Drive - Genesis"
	version "2026.10.07"
	extensions "bin|md"
	homepage "http://github.com/robloach/libretro-dats"
)

game (
	name "Aero the Acro-Bat (Europe)"
	region "Europe"
	serial "T-15056-50"
	rom ( name "Aero the Acro-Bat (Europe).md" size 1048576 crc 1A3EAF57 md5 DCAB366C82C65FE8C463AAC9F5C7A469 sha1 0A4C99A31E507BCEE5B955E4BF3773F4DED827B6 serial "T-15056-50" )
)
game (
	name "Aero the Acro-Bat (Europe) (Sample)"
	region "Europe"
	serial "T-15056-50"
	rom ( name "Aero the Acro-Bat (Europe) (Sample).md" size 1048576 crc DCD14B10 md5 4E6F3E3DB882F24A377C44C64CF30564 sha1 105316AD1EB7E3386CBD3FFA2D9D841796193E65 serial "T-15056-50" )
)
game (
	name "Sword of Vermilion (USA, Europe)"
	region "USA"
	serial "00005502-00"
	rom ( name "Sword of Vermilion (USA, Europe).md" size 655360 crc EA1BC9AB md5 A742836DC29EE51CF6D985191820AE4E sha1 C18FC75E0C5FA0E98C8664903E978EC4F73EF5D2 serial "00005502-00" )
)
game (
	name "Sword of Vermilion (USA, Europe) (Sega Channel)"
	region "USA"
	serial "00005502-00"
	rom ( name "Sword of Vermilion (USA, Europe) (Sega Channel).md" size 786432 crc F38C50BF md5 A8CF66D11FE76DA86181D7E8F7F9C759 sha1 532D8CB6C969380DAEF77C6E2BA389716DBBD246 serial "00005502-00" )
)
game (
	name "Tai Ge Lizhi Chuan (China) (Simplified) (Pirate)"
	region "China"
	serial "T-76123-00"
	rom ( name "Tai Ge Lizhi Chuan (China) (Simplified) (Pirate).md" size 1310720 crc 0811CD0E md5 3FEB4513630EF0A44E38C95348E1E99A sha1 86714F0B30BF88E2F3C0C2B9CF2C5BD8874F214C serial "T-76123-00" )
)
game (
	name "Tai Ge Lizhi Chuan (China) (Traditional) (Pirate)"
	region "China"
	serial "T-76123-00"
	rom ( name "Tai Ge Lizhi Chuan (China) (Traditional) (Pirate).md" size 1310720 crc 185F7902 md5 5DC67C5B26E9AF2239BE9F9B15A612EC sha1 37576614B152054F0C1EAF1F0F9B77F260B66E4F serial "T-76123-00" )
)
game (
	name "Taikou Risshiden (Japan)"
	region "Japan"
	serial "T-76123-00"
	rom ( name "Taikou Risshiden (Japan).md" size 1310720 crc F96FE15B md5 EF127D6C09F56274822771E83487BE37 sha1 A96D6492D4E89687D970BC010EB0B93EE2481A44 serial "T-76123-00" )
)
game (
	name "Tanglewood (World) (Demo 10)"
	serial "EVIL0106-00"
	rom ( name "Tanglewood (World) (Demo 10) (Aftermarket) (Unl).md" size 2097152 crc 609FF9C6 md5 0C6E931F3D949DBEB9ABE4590D185FF7 sha1 EDEA7CAD07D1CA331C444112397EE8FF1583DF13 serial "EVIL0106-00" )
)
game (
	name "Tanglewood (World) (Demo 6)"
	serial "EVIL0106-00"
	rom ( name "Tanglewood (World) (Demo 6) (Aftermarket) (Unl).md" size 2097152 crc 9CC94381 md5 39573C11E33A04AE67D8C1B3C3413942 sha1 635588420CB8A9F8E0699E3DC99C6A7ED61FE610 serial "EVIL0106-00" )
)
game (
	name "Taz-Mania (World)"
	serial "MK-1032-00"
	rom ( name "Taz-Mania (World).md" size 524288 crc 0E901F45 md5 659550D4C9588FF594A927EB173877D2 sha1 01875BB6484D44A844F3D3E1AE141864664B73B8 serial "MK-1032-00" )
)
game (
	name "Zombies (Europe)"
	region "Europe"
	serial "T-95086-00"
	rom ( name "Zombies (Europe).md" size 1048576 crc 179A1AA2 md5 F34C4D65295980BBF7C1C0DDE433B154 sha1 F0B447196D648B282050A52BDFDD9BF0D8F3D57E serial "T-95086-00" )
)
game (
	name "Zombies Ate My Neighbors (USA)"
	region "USA"
	serial "T-95086-00"
	rom ( name "Zombies Ate My Neighbors (USA).md" size 1048576 crc 2BF3626F md5 DE13C6CA3789B58F19DF059F2D1A8425 sha1 57090434EE3FFB060B33A1DCCE91D1108BF60C47 serial "T-95086-00" )
)
game (
	name "Zombies Ate My Neighbors (USA) (Limited Run Games)"
	region "USA"
	serial "T-95086-00"
	rom ( name "Zombies Ate My Neighbors (USA) (Limited Run Games).md" size 1048576 crc 583DB890 md5 42D4C6BB067580665154C81222C23FCB sha1 62BC26DB0DF31EAB4938AA86162BE2C55AEB6970 serial "T-95086-00" )
)
)dat";

}  // namespace kestrel::test

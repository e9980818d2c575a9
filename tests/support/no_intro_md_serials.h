#pragma once
// Real DAT lines with Mega Drive serials, for the tests of naming a cartridge by its serial.
//
// The clrmamepro text is entries of No-Intro's "Sega - Mega Drive - Genesis" as the
// libretro-database project republishes it (metadat/no-intro/Sega - Mega Drive - Genesis.dat,
// commit 00351cd8ce3fd1dd815344347b3b4da277c34f91), copied unchanged but for leaving out the
// entries between them: `serial` in the game block and again in its rom block.
//
// The XML holds three of the same entries the way No-Intro's own standard Logiqx DATs write
// serials, as an attribute of <rom> (as in their line <rom name="007 - Everything or Nothing
// (USA, Europe) (En,Fr,De).gba" ... status="verified" serial="BJBE"/>).

namespace kestrel::test {

// 007 Shitou: a serial of one entry. Batman & Robin: one serial for Europe and the USA, both
// 2 MiB. 16t: one serial for two editions of the same size. 00000000-00 and T-XXXXXX-XX:
// placeholders of aftermarket games and a prototype.
inline constexpr const char kNoIntroMdSerials[] = R"dat(clrmamepro (
	name "Sega - Mega Drive - Genesis"
	description "Sega - Mega Drive - Genesis"
	version "2026.10.07"
	extensions "bin|md"
	homepage "http://github.com/robloach/libretro-dats"
)

game (
	name "007 Shitou - The Duel (Japan) (En)"
	region "Japan"
	serial "T-48073-00"
	rom ( name "007 Shitou - The Duel (Japan) (En).md" size 524288 crc AEB4B262 md5 83BDDF31E7571AEFC6ADD5D00707DF9E sha1 7E0DE7011A60A1462DC48594F3CAA956FF942281 serial "T-48073-00" )
)
game (
	name "16t (Japan) (Game no Kanzume Otokuyou)"
	region "Japan"
	serial "00054503-00"
	rom ( name "16t (Japan) (Game no Kanzume Otokuyou).md" size 262144 crc 98149EAF md5 15361874DEAB5A8C3A7611A81F041131 sha1 FF564E8DB95697103CACA81C45EFB29F47E7E7E0 serial "00054503-00" )
)
game (
	name "16t (Japan) (Sega Game Toshokan)"
	region "Japan"
	serial "00054503-00"
	rom ( name "16t (Japan) (Sega Game Toshokan).md" size 262144 crc 537F04B6 md5 325965A3A8C6A47EE8EFD59E4ABFC25F sha1 FD978F7F643311DE21DE17ED7ED1E7C737B518EE serial "00054503-00" )
)
game (
	name "3 Block Match (World)"
	serial "00000000-00"
	rom ( name "3 Block Match (World) (Aftermarket) (Unl).md" size 262144 crc 06C3E76D md5 74748286803EF6A7F0319AE68BFC43DD sha1 BDEFE3E08BA7C40F81A4296E694EDA08C37A3DEC serial "00000000-00" )
)
game (
	name "30 Years of Nintendon't (World)"
	serial "00000000-00"
	rom ( name "30 Years of Nintendon't (World) (Aftermarket) (Unl).md" size 524288 crc 8C9E3AF3 md5 A3EF680D74CB1A030F5C44930A052168 sha1 F1CD840F271D3197D9F6706795898A880C81FF83 serial "00000000-00" )
)
game (
	name "Addams Family Values (USA) (Proto)"
	region "USA"
	serial "T-XXXXXX-XX"
	rom ( name "Addams Family Values (USA) (Proto).md" size 2097152 crc B360704B md5 B7976919F5C2B58002B8E248E522618E sha1 256C02BB1AEA967C44B44EDC8EE7F59C7CCD3809 serial "T-XXXXXX-XX" )
)
game (
	name "Adventures of Batman & Robin, The (Europe)"
	region "Europe"
	serial "MK-1535-00"
	rom ( name "Adventures of Batman & Robin, The (Europe).md" size 2097152 crc 355E8C39 md5 B8F8B29CD48645D09340E4A4CD4B51E0 sha1 C08C48236C38263DF8EA38A5820D16644BDDB1A2 serial "MK-1535-00" )
)
game (
	name "Adventures of Batman & Robin, The (USA)"
	region "USA"
	serial "MK-1535-00"
	rom ( name "Adventures of Batman & Robin, The (USA).md" size 2097152 crc 0CAAA4AC md5 5B1BCB3793262D2D0282B49E0C2EE053 sha1 1DA4B3FC92A6572E70D748EBAD346AEB291F89F3 serial "MK-1535-00" )
)
)dat";

inline constexpr const char kNoIntroMdSerialsXml[] = R"dat(<?xml version="1.0"?>
<datafile>
	<header>
		<name>Sega - Mega Drive - Genesis</name>
		<description>Sega - Mega Drive - Genesis</description>
		<version>2026.10.07</version>
	</header>
	<game name="007 Shitou - The Duel (Japan) (En)">
		<description>007 Shitou - The Duel (Japan) (En)</description>
		<rom name="007 Shitou - The Duel (Japan) (En).md" size="524288" crc="aeb4b262" md5="83bddf31e7571aefc6add5d00707df9e" sha1="7e0de7011a60a1462dc48594f3caa956ff942281" serial="T-48073-00"/>
	</game>
	<game name="Adventures of Batman &amp; Robin, The (Europe)">
		<description>Adventures of Batman &amp; Robin, The (Europe)</description>
		<rom name="Adventures of Batman &amp; Robin, The (Europe).md" size="2097152" crc="355e8c39" md5="b8f8b29cd48645d09340e4a4cd4b51e0" sha1="c08c48236c38263df8ea38a5820d16644bddb1a2" serial="MK-1535-00"/>
	</game>
	<game name="Adventures of Batman &amp; Robin, The (USA)">
		<description>Adventures of Batman &amp; Robin, The (USA)</description>
		<rom name="Adventures of Batman &amp; Robin, The (USA).md" size="2097152" crc="0caaa4ac" md5="5b1bcb3793262d2d0282b49e0c2ee053" sha1="1da4b3fc92a6572e70d748ebad346aeb291f89f3" serial="MK-1535-00"/>
	</game>
</datafile>
)dat";

}  // namespace kestrel::test

# Debian packages made with `cpack -G DEB` in the build folder, one per install component
# (cmake/KestrelInstall.cmake): kestrel_<version>_<arch>.deb with the window and
# kestrel-cli, and kestrel-sim_<version>_<arch>.deb with the simulated dumper. The version
# is PROJECT_VERSION; dependencies come from the programs' libraries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VENDOR "The Kestrel developers")
set(CPACK_PACKAGE_CONTACT "The Kestrel developers <${KESTREL_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KESTREL_HOMEPAGE})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kestrel sim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_KESTREL_PACKAGE_NAME kestrel)
set(CPACK_COMPONENT_KESTREL_DESCRIPTION
    "client for a USB Mega Drive and Master System cartridge dumper
Kestrel is the desktop client of a USB cartridge dumper for Mega Drive (MD)
and Master System (SMS) cartridges. The dumper shows up as a removable drive;
Kestrel finds it, identifies the inserted cartridge against a built-in
catalogue and dumps its ROM to an image file. The package holds the window
(kestrel) and the command-line program (kestrel-cli).")

set(CPACK_DEBIAN_SIM_PACKAGE_NAME kestrel-sim)
# kestrel-sim mounts through FUSE: fusermount3 comes with fuse3, not with the library.
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS fuse3)
set(CPACK_COMPONENT_SIM_DESCRIPTION
    "simulated cartridge dumper for trying and testing Kestrel
kestrel-sim mounts a model of the USB cartridge dumper as a FUSE file system
that Kestrel finds like the real device, serving a ROM image as the inserted
cartridge, with faults on request. kestrel-demo-cartridge writes demo ROM
images for it.")

include(CPack)

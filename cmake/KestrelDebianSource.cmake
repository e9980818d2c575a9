# Libraries Debian ships for Linux only: the MinGW cross build compiles them from Debian's
# source packages, which scripts/fetch-windows-sources.sh unpacks under /usr/local/src
# (scripts/install-deps.sh --windows runs it).

# Sets <variable> (a cache path, default /usr/local/src/<name>) to the unpacked source of
# <name>, and stops the configuration when <file> is not found in it.
function(kestrel_debian_source variable name file)
    set(${variable} /usr/local/src/${name} CACHE PATH
        "Unpacked Debian source of ${name} for the Windows build")
    if(NOT EXISTS "${${variable}}/${file}")
        message(FATAL_ERROR "No ${name} source in ${${variable}}: "
            "run scripts/install-deps.sh --windows, or set ${variable}")
    endif()
endfunction()

# Sourced by the scripts that run Windows programs under Wine.
#
# kestrel_wine_prefix FOLDER: makes a Wine prefix from scratch in FOLDER/prefix and points
# everything else Wine keeps into FOLDER too (the user's home and desktop folders, the
# server's socket folder, which goes under TMPDIR), so that removing FOLDER removes it all.
# No Mono or Gecko install prompts, no menu entries, no debug output.
kestrel_wine_prefix() {
    local folder="$1"
    mkdir -p "$folder/home" "$folder/tmp"
    export WINEPREFIX="$folder/prefix" HOME="$folder/home" TMPDIR="$folder/tmp"
    export XDG_CONFIG_HOME="$folder/home/.config" XDG_DATA_HOME="$folder/home/.local/share"
    export XDG_CACHE_HOME="$folder/home/.cache" XDG_RUNTIME_DIR="$folder/tmp"
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
    echo "Making a Wine prefix in $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
}

# kestrel_wine_stop: ends the prefix's programs and its server.
kestrel_wine_stop() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
#
# When no dumper drive is present, the simulated dumper (kestrel-sim) is mounted with the
# MD demo cartridge at build/demo/dumper for as long as the window is open, so that Info
# and Dump can be tried without hardware.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTREL_BUILD_DIR:-$root/build}"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    cat >&2 <<EOF
run.sh: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the
window cannot open. Run it on a desktop, or under a virtual display:
    xvfb-run -a bash scripts/run.sh
EOF
    exit 1
fi

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# Whether a dumper drive is mounted already: a simulated one, or a removable volume that
# holds the dumper's status file.
dumper_present() {
    if findmnt -rn -t fuse.kestrel-sim >/dev/null 2>&1; then
        return 0
    fi
    local removable hotplug mountpoint
    while read -r removable hotplug mountpoint; do
        [[ -n "$mountpoint" && ( "$removable" == 1 || "$hotplug" == 1 ) ]] || continue
        mountpoint="$(printf '%b' "$mountpoint")"  # lsblk writes a space as \x20
        [[ -e "$mountpoint/K-DRIVER.DMP" ]] && return 0
    done < <(lsblk -rno RM,HOTPLUG,MOUNTPOINT 2>/dev/null)
    return 1
}

demo_mount="$build/demo/dumper"
demo_mounted=""
unmount_demo() {
    if [[ -n "$demo_mounted" ]]; then
        fusermount3 -u "$demo_mount" 2>/dev/null || fusermount3 -u -z "$demo_mount" || true
        demo_mounted=""
    fi
}

if dumper_present; then
    echo "run.sh: a dumper drive is mounted; starting the window with it."
elif [[ ! -w /dev/fuse ]]; then
    echo "run.sh: no dumper drive, and /dev/fuse is not usable here, so the simulated" \
        "dumper cannot be mounted; starting the window without one." >&2
else
    # A mount left behind by a run that was killed shows as a broken folder: clear it.
    if ! ls "$demo_mount" >/dev/null 2>&1; then
        fusermount3 -u -z "$demo_mount" 2>/dev/null || true
    fi
    mkdir -p "$demo_mount"
    trap unmount_demo EXIT
    trap 'exit 130' INT TERM HUP
    "$build/sim/kestrel-sim" --console md --label "KESTREL DEMO" \
        "$build/demo/kestrel-demo.md" "$demo_mount"
    demo_mounted=1
    echo "run.sh: no dumper drive found; the simulated dumper with the MD demo cartridge" \
        "is mounted at $demo_mount until the window closes."
fi

"$build/app/kestrel" "$@"

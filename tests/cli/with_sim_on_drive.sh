#!/usr/bin/env bash
# Runs a command with kestrel-sim's mount on the Wine drive that scripts/test-windows.sh
# keeps for kestrel-cli.exe, and takes it off again however the command ends. That drive
# leads through a link to an empty folder, so that the other Windows tests' scans find no
# dumper from D on; ctest runs this alone with them (RESOURCE_LOCK kestrel_wine_drives).
# The script names in the environment:
#   KESTREL_CLI_SIM_LINK   the link the drive leads through
#   KESTREL_CLI_SIM_EMPTY  the empty folder it leads to otherwise
#   KESTREL_CLI_SIM_MOUNT  kestrel-sim's mount point
#   KESTREL_CLI_SIM_DRIVE  the drive's letter, and KESTREL_CLI_SIM_ROM the image, for the command
# Without them the command runs as it is, and its tests skip.
# Usage: with_sim_on_drive.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if [[ -n "${KESTREL_CLI_SIM_LINK:-}" && -n "${KESTREL_CLI_SIM_MOUNT:-}" ]]; then
    trap 'ln -sfn "$KESTREL_CLI_SIM_EMPTY" "$KESTREL_CLI_SIM_LINK"' EXIT
    ln -sfn "$KESTREL_CLI_SIM_MOUNT" "$KESTREL_CLI_SIM_LINK"
else
    unset KESTREL_CLI_SIM_DRIVE KESTREL_CLI_SIM_ROM
fi
"$@"

#!/usr/bin/env python3
# A stand-in for mednafen in the tests of Play: it does to the game's save what the test ROM
# (md_save_xor.s) does under the real one, XOR every save byte (the odd bytes of mednafen's
# bus-view file) with 0x5A, for each save in $MEDNAFEN_HOME/sav (unless its first argument is
# --leave-save, as a game played without saving); then, when $PLAY_TEST_GO names a file, it
# waits until that file is there, and ends.
import glob
import os
import sys
import time

saves = [] if sys.argv[1:2] == ["--leave-save"] else glob.glob(
    os.path.join(os.environ["MEDNAFEN_HOME"], "sav", "*.sav"))
for path in saves:
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(bytes(b ^ 0x5A if i % 2 else b for i, b in enumerate(data)))

go = os.environ.get("PLAY_TEST_GO")
while go and not os.path.exists(go):
    time.sleep(0.05)

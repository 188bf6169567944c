#!/usr/bin/env python3
"""Runs the lit tests with every command under valgrind memcheck and fails if
a test fails or memcheck reported anything at all.
Usage: memcheck.py LIT_PY LIT_SUITE_DIR LOG_DIR"""
import os
import shutil
import subprocess
import sys

lit, suite, logs = sys.argv[1:4]
shutil.rmtree(logs, ignore_errors=True)
os.makedirs(logs)
status = subprocess.call([sys.executable, lit, "-sv", "--param", "memcheck=1",
                          "--param", "memcheck_logs=" + logs, suite])
reports = sorted(os.listdir(logs))
for name in reports:
    print(f"memcheck: errors in {os.path.join(logs, name)}:")
    with open(os.path.join(logs, name)) as f:
        sys.stdout.write(f.read())
if reports:
    print(f"memcheck: {len(reports)} runs with errors")
sys.exit(status or (1 if reports else 0))

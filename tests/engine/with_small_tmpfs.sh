#!/usr/bin/env bash
# Runs a command with PC_TEST_TMPFS naming a small tmpfs (1 MiB) of its own, mounted in a
# private mount namespace, so tests can fill it or make it read-only (even as root) without
# touching the machine. Where this machine does not let us make one, the command runs without
# it and the tests that need it skip.
set -u
dir="$(mktemp -d /tmp/pc_tmpfs_XXXXXX)"
trap 'rmdir "$dir" 2>/dev/null || true' EXIT
if unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash -c \
    'if mount -t tmpfs -o size=1m,mode=0777 pc_test_tmpfs "$0"; then export PC_TEST_TMPFS="$0"; fi; exec "$@"' \
    "$dir" "$@"
else
  "$@"
fi

#!/usr/bin/env bash
# Kills the settings writer at random moments, 1000 rounds (or $1) on each way a save writes: a replace, in
# place beside a second hard link, in place in a folder without write leave as an unprivileged user. Prints
# per way how many files the kills tore and how many were still torn after the next start (must be 0).
# Run as root for the unprivileged-user way. Usage: tools/kill_test.sh [ROUNDS] (after building the preset).
set -euo pipefail
cd "$(dirname "$0")/.."
ZARVO_KILL_ROUNDS=${1:-1000} exec build/bin/config_settings_test --gtest_filter='ProfileSafetyTest.KilledSavesLeaveWholeFiles'

# Shared by the scripts of this folder (sourced inside headless-desktop.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
offline_settings
# The first-run hint already seen, so that no gallery opens over the desktop.
hints_seen

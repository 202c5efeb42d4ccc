# arguments: --keep-going
# Errors go to standard error with their line and fail the run; with --keep-going the lines after them
# still run. The host's calls are kept only with --log.
info
nonsense
click NoSuchButton
log
echo after

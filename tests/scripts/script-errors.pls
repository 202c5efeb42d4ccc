# arguments: --keep-going
# Errors go to standard error with their line and fail the run; with --keep-going the lines after them
# still run.
info
nonsense
click NoSuchButton
echo after

# arguments: --nonsense
# An option the program does not know: the usage on standard error, status 2, and no script run.
echo never

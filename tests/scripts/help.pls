# arguments: --help
# --help prints the usage and every command on standard output and runs no script.
echo never

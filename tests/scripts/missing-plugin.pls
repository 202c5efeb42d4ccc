# arguments: --keep-going --plugin /nonexistent/metrolis.so
# A plug-in of the command line that cannot be loaded counts as a failing first line.
echo hello

# arguments: --keep-going
# Pelorin's own windows listed, clicked, pictured and read; a window that is not there is an error.
windows
click Pelorin 5 5
snapshot PelorinMainWindow build/main.png
accessible Pelorin PelorinTabSheet
click Nowhere 1 2
controls Nowhere
echo done

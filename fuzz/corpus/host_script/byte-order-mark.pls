echo "marked"
# c

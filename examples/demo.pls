# The demo: Pelorin has loaded the Metrolis plug-in; show what it reports and what it added to the ribbon.
echo "== Metrolis plug-in =="
info
echo
echo "== Ribbon =="
ribbon
echo
echo "== Event callbacks =="
callbacks

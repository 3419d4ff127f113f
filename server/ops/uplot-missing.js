// uPlot was not installed when the server was built (bash tools/web-install.sh); the page says so.

# Front-end files compiled into the binary: filled in with the HTTP server.
set(CQ_ASSET_SOURCES "")

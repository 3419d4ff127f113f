# Splits the assets for the web build: everything the game needs before the menu goes into the
# preloaded package (STAGE/root/assets, STAGE/root/config); the level pictures go beside the page
# (SITE/assets/packs/<id>/) to be fetched when their pack opens. Tiles stay in the package: the menu
# shows them all.
file(REMOVE_RECURSE ${STAGE}/root)
file(MAKE_DIRECTORY ${STAGE}/root/config ${SITE}/assets)
file(COPY ${SRC}/config/settings.json DESTINATION ${STAGE}/root/config)
file(COPY ${SRC}/assets DESTINATION ${STAGE}/root
     PATTERN "OFL.txt" EXCLUDE
     REGEX "/packs/[^/]+/[0-9]+\\.png$" EXCLUDE)
# The fonts are loaded by the page (CSS), where the browser's text renderer uses them.
file(COPY ${SRC}/assets/fonts DESTINATION ${SITE}/assets)
file(REMOVE_RECURSE ${STAGE}/root/assets/fonts)
file(COPY ${SRC}/assets/packs DESTINATION ${SITE}/assets
     FILES_MATCHING REGEX "/[0-9]+\\.png$")
file(TOUCH ${STAGE}/stamp)

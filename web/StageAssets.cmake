# Splits the assets for the web build: everything the game needs before the menu goes into the
# preloaded package (STAGE/root/assets, STAGE/root/config); the level pictures go to STAGE/site/
# (assets/packs/<id>/), which build-site.js puts beside the page, to be fetched when their pack opens.
# Tiles stay in the package: the menu shows them all. The fonts are not in the package: the page loads
# them (CSS), cut to the game's glyphs by build-site.js. Nor are the sounds (STAGE/sounds): the menu
# needs none, so the game fetches them after it shows, under content-hashed names from build-site.js.
file(REMOVE_RECURSE ${STAGE}/root ${STAGE}/site ${STAGE}/sounds)
file(MAKE_DIRECTORY ${STAGE}/root/config ${STAGE}/site/assets)
file(COPY ${SRC}/config/settings.json DESTINATION ${STAGE}/root/config)
file(COPY ${SRC}/assets DESTINATION ${STAGE}/root
     PATTERN "OFL.txt" EXCLUDE
     PATTERN "fonts" EXCLUDE
     PATTERN "sounds" EXCLUDE
     REGEX "/packs/[^/]+/[0-9]+\\.png$" EXCLUDE)
file(COPY ${SRC}/assets/packs DESTINATION ${STAGE}/site/assets
     FILES_MATCHING REGEX "/[0-9]+\\.png$")
file(COPY ${SRC}/assets/sounds DESTINATION ${STAGE} FILES_MATCHING PATTERN "*.opus")
file(TOUCH ${STAGE}/stamp)

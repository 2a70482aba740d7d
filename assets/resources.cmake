# Built-in assets embedded in qxr90_ui as Qt resources (included from code/ui/core).
#   :/res/...   the images under assets/res (committed; tools/assets/render.sh makes them)
#   :/font/...  the CJK font, taken from the system at build time and not committed
#   :/symbol/.. FontAwesome 4.7 for symbol glyphs, also taken from the system
# core/assets.cpp pulls both resource objects in with Q_INIT_RESOURCE, so they reach every
# program that uses the loader even though qxr90_ui is a static library.

set(QX_ASSET_DIR ${PROJECT_SOURCE_DIR}/assets)

file(GLOB_RECURSE qx_asset_images CONFIGURE_DEPENDS ${QX_ASSET_DIR}/res/*.png)
qt_add_resources(qxr90_ui qx_images PREFIX / BASE ${QX_ASSET_DIR} FILES ${qx_asset_images})

# The fonts come from Debian's fonts-droid-fallback and fonts-font-awesome
# (tools/install-deps.sh); point these at other copies on other systems.
find_file(QX_CJK_FONT DroidSansFallbackFull.ttf
  PATHS /usr/share/fonts/truetype/droid /usr/share/fonts/truetype
  DOC "TrueType font with CJK coverage embedded as font/DroidSansFallbackFull.ttf")
find_file(QX_SYMBOL_FONT fontawesome-webfont.ttf
  PATHS /usr/share/fonts/truetype/font-awesome /usr/share/fonts/truetype
  DOC "FontAwesome 4.7 TrueType font embedded as symbol/fontawesome-webfont.ttf")
if(NOT QX_CJK_FONT OR NOT QX_SYMBOL_FONT)
  message(FATAL_ERROR "Fonts to embed not found: install fonts-droid-fallback and "
    "fonts-font-awesome (tools/install-deps.sh) or set QX_CJK_FONT and QX_SYMBOL_FONT.")
endif()

# The 4 MB font as ordinary resource source would be a 19 MB C++ array (8 s and 470 MB of
# compiler memory); the two-pass "big resource" writes the bytes straight into the object file.
# The font does not compress usefully, so it is stored uncompressed.
set(qx_font_qrc ${CMAKE_CURRENT_BINARY_DIR}/qx_fonts.qrc)
file(CONFIGURE OUTPUT ${qx_font_qrc} CONTENT [[<RCC>
  <qresource prefix="/">
    <file alias="font/DroidSansFallbackFull.ttf">@QX_CJK_FONT@</file>
    <file alias="symbol/fontawesome-webfont.ttf">@QX_SYMBOL_FONT@</file>
  </qresource>
</RCC>
]] @ONLY)
qt_add_big_resources(qx_font_objects ${qx_font_qrc} OPTIONS --no-compress)
# The object is produced by a custom command of this directory; qxr90_ui lives in the parent.
add_custom_target(qx_font_resource DEPENDS ${qx_font_objects})
add_dependencies(qxr90_ui qx_font_resource)
target_sources(qxr90_ui PRIVATE ${qx_font_objects})

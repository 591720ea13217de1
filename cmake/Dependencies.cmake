# Imported targets for the Debian packages the project links with
# (installed by tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Debian splits OpenCV into per-module -dev packages without a CMake package,
# so the three modules the project uses are named directly.
add_library(qv_opencv INTERFACE)
target_include_directories(qv_opencv SYSTEM INTERFACE /usr/include/opencv4)
target_link_libraries(qv_opencv INTERFACE opencv_imgcodecs opencv_imgproc opencv_core)

pkg_check_modules(JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(WEBPDEMUX REQUIRED IMPORTED_TARGET libwebpdemux)  # an animation's first frame
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(nlohmann_json REQUIRED)

if(QV_BUILD_TESTS)
  # The test fixtures assemble WebP animations and chunks.
  pkg_check_modules(WEBPMUX REQUIRED IMPORTED_TARGET libwebpmux)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Every dependency comes from a Debian package; nothing is fetched.
find_package (JUCE 7.0.5 CONFIG REQUIRED)
find_package (Eigen3 3.4 CONFIG REQUIRED)
find_package (nlohmann_json 3.11 CONFIG REQUIRED)
find_package (PkgConfig REQUIRED)
pkg_check_modules (FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules (WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules (CURL REQUIRED IMPORTED_TARGET libcurl)
find_package (Threads REQUIRED)

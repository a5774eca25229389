# Naming patterns read picture metadata (exiv2) and sound tags (TagLib).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TM_NAME_FACTS REQUIRED IMPORTED_TARGET GLOBAL exiv2 taglib)
target_link_libraries(tm_convert PRIVATE PkgConfig::TM_NAME_FACTS)

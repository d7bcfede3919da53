include(CMakePackageConfigHelpers)

install(TARGETS zoq_engine zoq_game EXPORT zoqTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zoq RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY engine/include/ game/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY content/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/zoq)

install(EXPORT zoqTargets NAMESPACE zoq:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zoq)
configure_package_config_file(cmake/zoqConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/zoqConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zoq)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/zoqConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zoqConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/zoqConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/zoq)

# The man page and the bash completion made from the command table (app/CMakeLists.txt), the
# documents, and the licence when the tree has one.
install(FILES ${PROJECT_BINARY_DIR}/app/zoq.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/app/zoq.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME zoq)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(licence LICENSE LICENSE.md COPYING)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${licence})
    install(FILES ${licence} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()

# What the desktop application needs beyond its code: the icons rendered from their one drawing, the
# pictures of the window, the user guide built from its text with those pictures, the desktop entry,
# and the installation.
find_package(Qt6 6.2 REQUIRED COMPONENTS Gui Svg)

# Settings of the build for a distributor: where feedback may be mailed (the feedback window then offers
# "Email it") and whom to contact (named in the about window). Both empty by default.
set(CORVALEN_FEEDBACK_EMAIL "" CACHE STRING "Address the feedback window may mail to; empty offers only saving")
set(CORVALEN_SUPPORT_CONTACT "" CACHE STRING "Contact named in the about window; empty names none")
foreach(setting CORVALEN_FEEDBACK_EMAIL CORVALEN_SUPPORT_CONTACT)
    if(NOT "${${setting}}" STREQUAL "")
        # Every user of the constants sees the same value.
        target_compile_definitions(corvalen_app PUBLIC ${setting}="${${setting}}")
    endif()
endforeach()

set(CORVALEN_RESOURCE_OUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/resources)
set(CORVALEN_ICONS ${CORVALEN_RESOURCE_OUT}/corvalen_icon.png ${CORVALEN_RESOURCE_OUT}/corvalen_icon_64.png
    ${CORVALEN_RESOURCE_OUT}/corvalen_icon_44.png)
set(CORVALEN_GUIDE "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Corvalen User Guide.pdf")
set(CORVALEN_PICTURES ${CMAKE_BINARY_DIR}/screenshots)
# Build-time runs of the tools: no display, no leak report from a sanitized tool ending the build, and
# ThreadSanitizer told to leave Qt's own threads alone.
set(CORVALEN_TOOL_ENV ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/tsan.supp APPDATA=${CMAKE_BINARY_DIR}/tool-settings)

add_executable(corvalen-icons render_icons.cpp)
target_link_libraries(corvalen-icons PRIVATE Qt6::Gui Qt6::Svg project_options)
add_custom_command(OUTPUT ${CORVALEN_ICONS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVALEN_RESOURCE_OUT}
    COMMAND ${CORVALEN_TOOL_ENV} $<TARGET_FILE:corvalen-icons> ${PROJECT_SOURCE_DIR}/resources/corvalen_icon.svg
            ${CORVALEN_RESOURCE_OUT}
    DEPENDS corvalen-icons ${PROJECT_SOURCE_DIR}/resources/corvalen_icon.svg
    COMMENT "Rendering the icons")

add_executable(corvalen-pictures pictures.cpp)
target_link_libraries(corvalen-pictures PRIVATE corvalen_app_scripted project_options)
set(CORVALEN_PICTURE_STAMP ${CORVALEN_PICTURES}/pictures.stamp)
add_custom_command(OUTPUT ${CORVALEN_PICTURE_STAMP}
    COMMAND ${CORVALEN_TOOL_ENV} $<TARGET_FILE:corvalen-pictures> ${CORVALEN_PICTURES}
            ${PROJECT_SOURCE_DIR}/examples/rider.docx
    COMMAND ${CMAKE_COMMAND} -E touch ${CORVALEN_PICTURE_STAMP}
    DEPENDS corvalen-pictures ${CORVALEN_ICONS} ${PROJECT_SOURCE_DIR}/examples/rider.docx
    COMMENT "Drawing the window's pictures")

add_executable(corvalen-guide guide_pdf.cpp)
target_link_libraries(corvalen-guide PRIVATE Qt6::Gui project_options)
target_compile_definitions(corvalen-guide PRIVATE CORVALEN_VERSION="${PROJECT_VERSION}")
add_custom_command(OUTPUT ${CORVALEN_GUIDE}
    COMMAND ${CORVALEN_TOOL_ENV} $<TARGET_FILE:corvalen-guide> ${CMAKE_CURRENT_SOURCE_DIR}/guide/user_guide.md
            ${CORVALEN_PICTURES} ${CORVALEN_GUIDE}
    DEPENDS corvalen-guide ${CORVALEN_PICTURE_STAMP} ${CMAKE_CURRENT_SOURCE_DIR}/guide/user_guide.md
    COMMENT "Writing the user guide")
add_custom_target(corvalen_guide ALL DEPENDS ${CORVALEN_ICONS} ${CORVALEN_GUIDE})

# Installed as a Linux desktop expects: the programs with their resources and guide in one folder (the
# application finds them beside its executable), the commands linked into bin/, the desktop entry and
# the icons where the desktop looks, and the guide with the documentation.
include(GNUInstallDirs)
set(CORVALEN_INSTALL_HOME ${CMAKE_INSTALL_LIBDIR}/corvalen)
install(TARGETS corvalen corvalen-app RUNTIME DESTINATION ${CORVALEN_INSTALL_HOME})
install(FILES ${CORVALEN_ICONS} DESTINATION ${CORVALEN_INSTALL_HOME}/resources)
install(FILES ${CORVALEN_GUIDE} DESTINATION ${CORVALEN_INSTALL_HOME})
install(FILES ${CORVALEN_GUIDE} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/corvalen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CORVALEN_RESOURCE_OUT}/corvalen_icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME corvalen.png)
install(FILES ${CORVALEN_RESOURCE_OUT}/corvalen_icon_64.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME corvalen.png)
install(FILES ${PROJECT_SOURCE_DIR}/resources/corvalen_icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME corvalen.svg)
install(CODE "
    set(home \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CORVALEN_INSTALL_HOME}\")
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    foreach(program corvalen corvalen-app)
        file(RELATIVE_PATH target \"\${bin}\" \"\${home}/\${program}\")
        file(CREATE_LINK \"\${target}\" \"\${bin}/\${program}\" SYMBOLIC)
        message(STATUS \"Linking: \${bin}/\${program} -> \${target}\")
    endforeach()
")

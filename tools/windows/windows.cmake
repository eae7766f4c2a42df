# The Windows build (cross-compiled with mingw-w64, see tools/windows/build.sh). Included last, once
# every target exists.

# wmain takes the arguments in UTF-16.
target_link_options(corvalen PRIVATE -municode)

# The command line and the tests are single files: libstdc++, libgcc and winpthreads linked in,
# so they need no DLL beside them.
foreach(folder IN ITEMS cli engine/package engine/rider engine/matching engine/styles engine/editor
                        engine/carriers engine/transfer engine/results engine/rename)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                target_link_options(${target} PRIVATE -static)
            endif()
        endforeach()
    endif()
endforeach()

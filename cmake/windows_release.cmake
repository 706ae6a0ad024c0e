# Makes the Windows release folder and its zip:
#   cmake -DPROGRAM=miramido.exe -DQT=<Qt for Windows> -DSOURCE=<checkout>
#         -DFOLDER=<.../miramido-win64> -DSTRIP=<mingw's strip> -DFONT=<ipagp.ttf>
#         -P windows_release.cmake
# The folder holds what the program needs to run on a Windows with nothing
# installed: Qt as DLLs beside the program (so that Qt's LGPL is met: a
# user may put other builds of them in place), the plugins it loads, the
# mingw runtime, the template, the manual, Qt's Japanese texts for the
# dialogs' buttons, the window's font for a Windows without it (the program
# loads it from fonts/), and the licence texts.
foreach(variable PROGRAM QT SOURCE FOLDER STRIP FONT)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${FOLDER}")
get_filename_component(parent "${FOLDER}" DIRECTORY)
get_filename_component(folder_name "${FOLDER}" NAME)
file(REMOVE "${parent}/${folder_name}.zip")

file(COPY "${PROGRAM}" DESTINATION "${FOLDER}")
# Without the debugging information of the build, as the DLLs.
get_filename_component(program_name "${PROGRAM}" NAME)
execute_process(COMMAND "${STRIP}" --strip-unneeded "${FOLDER}/${program_name}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot strip ${program_name}")
endif()
foreach(dll Qt6Core Qt6Gui Qt6Widgets libgcc_s_seh-1 libstdc++-6 libwinpthread-1)
    file(COPY "${QT}/bin/${dll}.dll" DESTINATION "${FOLDER}")
endforeach()
# The window on the Windows desktop, its style, and JPEG pictures.
foreach(plugin platforms/qwindows styles/qwindowsvistastyle imageformats/qjpeg)
    get_filename_component(kind "${plugin}" DIRECTORY)
    file(COPY "${QT}/plugins/${plugin}.dll" DESTINATION "${FOLDER}/plugins/${kind}")
endforeach()
file(COPY /usr/share/qt6/translations/qtbase_ja.qm DESTINATION "${FOLDER}/translations")
# Without it Qt would look for its plugins and texts in the folder above the
# program's.
file(WRITE "${FOLDER}/qt.conf"
     "[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nTranslations = translations\r\n")

file(COPY "${SOURCE}/resources/def_list.txt" "${SOURCE}/resources/manual.html"
     DESTINATION "${FOLDER}")
file(COPY "${FONT}" DESTINATION "${FOLDER}/fonts")

file(COPY "${SOURCE}/LICENSE" DESTINATION "${FOLDER}/licences")
file(COPY_FILE /usr/share/common-licenses/LGPL-3 "${FOLDER}/licences/Qt-LGPL-3.txt")
file(COPY_FILE /usr/share/common-licenses/GPL-3 "${FOLDER}/licences/GPL-3.txt")
file(COPY_FILE "${QT}/share/doc/libjpeg-turbo/LICENSE.md" "${FOLDER}/licences/libjpeg-turbo.md")
file(COPY_FILE "${QT}/share/doc/libjpeg-turbo/README.ijg" "${FOLDER}/licences/libjpeg-README.ijg")
file(COPY_FILE "${QT}/share/doc/lcms2/COPYING" "${FOLDER}/licences/littlecms.txt")
# The font's licence, Japanese and English, from the paragraph of Debian's
# copyright file that holds it (each line there starts with a blank; a lone
# "." stands for an empty line).
set(font_copyright /usr/share/doc/fonts-ipafont-gothic/copyright)
file(READ "${font_copyright}" copyright)
string(FIND "${copyright}" "\n\nLicense: IPA-1\n" start)
if(start EQUAL -1)
    message(FATAL_ERROR "no IPA Font License in ${font_copyright}")
endif()
math(EXPR start "${start} + 2")
string(SUBSTRING "${copyright}" ${start} -1 licence)
string(FIND "${licence}" "\n\n" end)
string(SUBSTRING "${licence}" 0 ${end} licence)
string(REGEX REPLACE "^License: IPA-1\n " "" licence "${licence}")
string(REGEX REPLACE "\n [.]" "\n" licence "${licence}")
string(REPLACE "\n " "\n" licence "${licence}")
file(WRITE "${FOLDER}/licences/IPA-Font-License.txt" "${licence}\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${folder_name}.zip" --format=zip
                        "${folder_name}"
                WORKING_DIRECTORY "${parent}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot make ${folder_name}.zip")
endif()

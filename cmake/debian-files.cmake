# Run by CPack on the Debian package's staged tree before it is packed
# (CPACK_PRE_BUILD_SCRIPTS): the files every Debian package carries, and
# the man pages where man looks for them.
#  - /usr/share/doc/tavr/copyright, changelog.gz (packaging/debian/);
#  - /usr/share/lintian/overrides/tavr (why the door directory is in /opt);
#  - the manual TAVR.DOC of the door directory also in /usr/share/doc/tavr;
#  - the links of the sysop's commands in /usr/bin;
#  - no MEAL.DAT (also in the Windows zip): the sample's copy is made on the
#    board;
#  - every man page the install rules put in the tree (<name>.1, in the door
#    directory for a sysop's make install or anywhere else) goes to
#    /usr/share/man/man1/<name>.1.gz.
# Compressed as Debian's tools do it: gzip -9n, no name or time inside.
set(_root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
# The meal names are the sysop's once installed: a package carries only the
# sample, so an upgrade, a reinstall or a newer zip unpacked over the door
# directory never overwrites MEAL.DAT (the .deb's postinst makes it from the
# sample where there is none).
file(REMOVE ${_root}${CPACK_PACKAGING_INSTALL_PREFIX}/MEAL.DAT)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(_doc ${_root}/usr/share/doc/${CPACK_PACKAGE_NAME})
set(_man ${_root}/usr/share/man/man1)
set(_source ${CPACK_TAVR_DEBIAN_DIR})

function(_gzip from to)
  execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${to} RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "gzip ${from}: ${_result}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${_doc} ${_root}/usr/share/lintian/overrides)
file(COPY_FILE ${_source}/copyright ${_doc}/copyright)
_gzip(${_source}/changelog ${_doc}/changelog.gz)
file(COPY_FILE ${_source}/lintian-overrides
     ${_root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME})

set(_manual ${_root}${CPACK_PACKAGING_INSTALL_PREFIX}/TAVR.DOC)
if(EXISTS ${_manual} AND NOT EXISTS ${_doc}/TAVR.DOC)
  file(COPY_FILE ${_manual} ${_doc}/TAVR.DOC)
endif()

file(GLOB_RECURSE _pages LIST_DIRECTORIES false ${_root}/*.1)
foreach(_page ${_pages})
  file(MAKE_DIRECTORY ${_man})
  get_filename_component(_name ${_page} NAME)
  _gzip(${_page} ${_man}/${_name}.gz)
  file(REMOVE ${_page})
  # The folders the page leaves empty go too (the door directory stays).
  get_filename_component(_dir ${_page} DIRECTORY)
  while(NOT _dir STREQUAL _root AND NOT _dir STREQUAL "${_root}${CPACK_PACKAGING_INSTALL_PREFIX}")
    file(GLOB _left ${_dir}/*)
    if(_left)
      break()
    endif()
    file(REMOVE_RECURSE ${_dir})
    get_filename_component(_dir ${_dir} DIRECTORY)
  endwhile()
endforeach()

# The sysop's commands on the PATH: links in /usr/bin to the programs of
# the door directory, which each program finds from its own file
# (/proc/self/exe), not from the name it was started by.
file(MAKE_DIRECTORY ${_root}/usr/bin)
foreach(_command tavrcfg:TAVRCFG.EXE tavrcheck tavrwatch tavrdump tavr-try)
  string(REPLACE ":" ";" _command ${_command})
  list(GET _command 0 _name)
  list(GET _command -1 _program)
  file(CREATE_LINK ${CPACK_PACKAGING_INSTALL_PREFIX}/${_program} ${_root}/usr/bin/${_name}
       SYMBOLIC)
endforeach()

# SPDX-License-Identifier: GPL-3.0-or-later
# Runs at install time: writes the manual page and the user unit for the prefix being installed to, and
# installs them (under DESTDIR when it is set).
if(IS_ABSOLUTE "${QUORANDEL_BINDIR}")
  set(QUORANDEL_EXECUTABLE "${QUORANDEL_BINDIR}/quorandel")
else()
  set(QUORANDEL_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${QUORANDEL_BINDIR}/quorandel")
endif()
set(QUORANDEL_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(IS_ABSOLUTE "${QUORANDEL_MANDIR}")
  set(man_dir "${QUORANDEL_MANDIR}/man1")
else()
  set(man_dir "${CMAKE_INSTALL_PREFIX}/${QUORANDEL_MANDIR}/man1")
endif()

file(MAKE_DIRECTORY "${QUORANDEL_WORK_DIR}")
configure_file("${QUORANDEL_SOURCE_DIR}/quorandel.service.in" "${QUORANDEL_WORK_DIR}/quorandel.service" @ONLY)
configure_file("${QUORANDEL_SOURCE_DIR}/quorandel.1.in" "${QUORANDEL_WORK_DIR}/quorandel.1" @ONLY)
set(man_page "${QUORANDEL_WORK_DIR}/quorandel.1")
if(QUORANDEL_COMPRESS_MANPAGE)
  execute_process(COMMAND gzip -9nf "${man_page}" RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${man_page}")
  endif()
  set(man_page "${man_page}.gz")
endif()

# A user unit of a package lives in <prefix>/lib/systemd/user whatever the library folder is.
file(INSTALL "${QUORANDEL_WORK_DIR}/quorandel.service" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
file(INSTALL "${man_page}" DESTINATION "${man_dir}")

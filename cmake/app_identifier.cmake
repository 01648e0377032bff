# pennon_app_identifier(<domain> <out-var>)
# The application identifier: the labels of the site's domain in reverse order, then ".desktop"
# ("pennon.example" gives "example.pennon.desktop"). The program and the desktop entry's file name
# both take it from here.
function(pennon_app_identifier domain out_var)
    string(REPLACE "." ";" labels "${domain}")
    list(REVERSE labels)
    list(JOIN labels "." identifier)
    set(${out_var} "${identifier}.desktop" PARENT_SCOPE)
endfunction()

function call tç//! 

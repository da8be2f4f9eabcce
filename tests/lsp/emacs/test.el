;;; test.el --- Emacs with Eglot as the client of torvane-lsp  -*- lexical-binding: t -*-
;; Opens a script with lone CRs next to the standard files, fixes its mistake,
;; then mends the standard file's own mistake on disk: the server hears of it
;; through the file watcher Eglot registers for it.
;; Run: TORVANE_LSP=... TORVANE_LSP_FIXTURES=... emacs --batch -Q -l test.el

(dolist (dir (directory-files "/usr/share/emacs/site-lisp/elpa" t "^[a-z]"))
  (add-to-list 'load-path dir))
(require 'eglot)
(require 'cl-lib)

(defvar torvane-server (or (getenv "TORVANE_LSP") (error "TORVANE_LSP is not set")))
(defvar torvane-fixtures (or (getenv "TORVANE_LSP_FIXTURES") (error "TORVANE_LSP_FIXTURES is not set")))
(defvar torvane-timeout 60)
(defvar torvane-published nil "The diagnostics of the last publishDiagnostics, as sent.")
(defvar torvane-shown nil "The messages of window/showMessage, newest first.")

(define-derived-mode jass-mode prog-mode "JASS")
;; Eglot 1.9 does not name itself to the server: the option says how it counts lines.
(add-to-list 'eglot-server-programs
             `(jass-mode . (,torvane-server :initializationOptions (:lineBreaks "lf"))))

(advice-add 'eglot-handle-notification :before
            (lambda (_server method &rest params)
              (pcase method
                ('textDocument/publishDiagnostics
                 (setq torvane-published (append (plist-get params :diagnostics) nil)))
                ('window/showMessage (push (plist-get params :message) torvane-shown)))))

(defun torvane-wait (what predicate)
  (let ((deadline (+ (float-time) torvane-timeout)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.05)
      (read-event nil nil 0.01))
    (unless (funcall predicate)
      (error "Timed out waiting for %s; last diagnostics: %S" what torvane-published))))

(defun torvane-messages ()
  (mapcar (lambda (d) (plist-get d :message)) torvane-published))

(defun torvane-line-of (message)
  (let ((found (cl-find message torvane-published
                        :key (lambda (d) (plist-get d :message)) :test #'equal)))
    (and found (plist-get (plist-get (plist-get found :range) :start) :line))))

(defun torvane-run ()
  (let* ((folder (file-name-as-directory (make-temp-file "torvane-eglot" t)))
         (common (concat folder "common.j"))
         (notice "Standard file common.j has 1 error, at 5:45: Expected 'identifier', but found 'newline'")
         (undeclared "Undeclared identifier 'Undeclared1'")
         (coding-system-for-write 'no-conversion))
    (copy-file (expand-file-name "common.j" torvane-fixtures) common)
    (copy-file (expand-file-name "Blizzard.j" torvane-fixtures) (concat folder "Blizzard.j"))
    (write-region "function f takes nothing returns nothing // a\r// b\n    call Undeclared1()\nendfunction\n"
                  nil (concat folder "lonecr.j"))
    (let ((coding-system-for-read 'undecided))
      (find-file (concat folder "lonecr.j")))
    (jass-mode)
    ;; Emacs keeps the lone CR inside the first line.
    (unless (= (count-lines (point-min) (point-max)) 3)
      (error "Emacs split the script into %d lines" (count-lines (point-min) (point-max))))
    (let ((eglot-sync-connect t)
          (default-directory folder))
      (eglot '(jass-mode) (cons 'transient folder) 'eglot-lsp-server
             (cdr (assq 'jass-mode eglot-server-programs)) "jass"))
    (torvane-wait "the diagnostics" (lambda () (member undeclared (torvane-messages))))
    (unless (equal (torvane-line-of undeclared) 1)
      (error "The undeclared call is on line %S, not 1: %S" (torvane-line-of undeclared) torvane-published))
    (unless (equal (torvane-line-of notice) 0)
      (error "No notice of common.j on line 0: %S" torvane-published))
    (torvane-wait "the message about common.j" (lambda () (member notice torvane-shown)))

    (goto-char (point-min))
    (forward-line 1)
    (search-forward "Undeclared1")
    (replace-match "KillTriggerUnit" t t)
    (eglot--signal-textDocument/didChange)
    (torvane-wait "the fix" (lambda () (equal (torvane-messages) (list notice))))

    ;; The standard file mended on disk: Eglot's watcher tells the server.
    (with-temp-file common
      (insert-file-contents-literally common)
      (goto-char (point-max))
      (forward-line -1)
      (delete-region (point) (point-max)))
    (torvane-wait "the notice to go" (lambda () (null torvane-published)))
    ;; Shut down as eglot-shutdown does, but let the server exit by itself.
    (let* ((server (eglot-current-server))
           (process (jsonrpc--process server)))
      (setf (eglot--shutdown-requested server) t)
      (jsonrpc-request server :shutdown nil)
      (jsonrpc-notify server :exit nil)
      (torvane-wait "the server to exit" (lambda () (not (process-live-p process))))
      (unless (equal (process-exit-status process) 0)
        (error "The server exited with status %S" (process-exit-status process))))
    (delete-directory folder t)))

(condition-case problem
    (progn
      (torvane-run)
      (princ "Emacs test passed\n")
      (kill-emacs 0))
  (error
   (message "Emacs test failed: %s" (error-message-string problem))
   (kill-emacs 1)))

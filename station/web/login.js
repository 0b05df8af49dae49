// The sign-in page: the password goes to the station as JSON; on success the station's cookie
// holds the session and the page reloads into the class.
"use strict";
document.getElementById("login").addEventListener("submit", async (event) => {
  event.preventDefault();
  const error = document.getElementById("login-error");
  error.hidden = true;
  try {
    const res = await fetch("/api/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ password: document.getElementById("password").value }),
    });
    if (res.ok) {
      location.reload();
      return;
    }
    error.textContent = res.status === 403 ? "كلمة المرور غير صحيحة" : "تعذر الدخول، حاول مرة أخرى";
  } catch {
    error.textContent = "لا يمكن الوصول إلى المحطة";
  }
  error.hidden = false;
});
